// Frame ranges as --frames reads them, and stepping through them to the last int.
#include "host/render/frame_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace horizel::host {
namespace {

std::vector<int> framesOf(const FrameRange &range) {
  std::vector<int> frames;
  for (int64_t i = 0; i < range.count(); ++i) frames.push_back(range.at(i));
  return frames;
}

TEST(FrameRanges, ReadTheirFramesInOrder) {
  struct Case {
    const char *text;
    std::vector<int> frames;
  };
  const Case cases[] = {
      {"7", {7}},
      {"3-5", {3, 4, 5}},
      {"1-10:4", {1, 5, 9}},
      {"0-0:3", {0}},
      {"-5--3", {-5, -4, -3}},
      {"-2-2:2", {-2, 0, 2}},
      {"2147483647-2147483647", {INT_MAX}},
      {"2147483640-2147483647:5", {2147483640, 2147483645}},
      {"2147483646-2147483647", {2147483646, 2147483647}},
      {"-2147483648--2147483647", {INT_MIN, INT_MIN + 1}},
  };
  for (const Case &c : cases) {
    std::optional<FrameRange> range = parseFrameRange(c.text);
    ASSERT_TRUE(range.has_value()) << c.text;
    EXPECT_EQ(framesOf(*range), c.frames) << c.text;
  }
}

TEST(FrameRanges, WholeIntRangeCountsWithoutOverflow) {
  std::optional<FrameRange> range = parseFrameRange("-2147483648-2147483647");
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(range->count(), int64_t(1) << 32);
  EXPECT_EQ(range->at(range->count() - 1), INT_MAX);
  std::optional<FrameRange> stepped = parseFrameRange("-2147483648-2147483647:2147483647");
  ASSERT_TRUE(stepped.has_value());
  EXPECT_EQ(framesOf(*stepped), (std::vector<int>{INT_MIN, -1, 2147483646}));
}

TEST(FrameRanges, MalformedOrEmptyRangesAreRefused) {
  const char *bad[] = {
      "",     "a",    "1-",   "-",   "5-3",   "1-5:0",      "1-5:-1",       "1-5:",          "1:5",
      "1 -5", "+1-5", "1-5x", "1--", "1-2-3", "2147483648", "0-2147483648", "1-5:2147483648"};
  for (const char *text : bad)
    EXPECT_FALSE(parseFrameRange(text).has_value()) << '"' << text << '"';
}

// A time names a frame only when time × fps, rounded, is a 32-bit frame number: beyond, the
// number would wrap (1e8 s at 30 fps) or be anything at all (1e300 s).
TEST(FrameRanges, TimesGiveTheirFrameOnlyWithinThe32BitNumbers) {
  struct Case {
    double time, fps;
    std::optional<int> frame;
  };
  const Case cases[] = {
      {0.5, 10, 5},
      {0.05, 10, 1},  // halves away from zero
      {-0.05, 10, -1},
      {2147483647.0, 1, INT_MAX},
      {2147483647.4, 1, INT_MAX},
      {-2147483648.0, 1, INT_MIN},
      {2147483647.5, 1, std::nullopt},
      {-2147483648.6, 1, std::nullopt},
      {1e8, 30, std::nullopt},
      {1e300, 30, std::nullopt},
      {-1e300, 30, std::nullopt},
      {1e300, 1e300, std::nullopt},  // the product is infinite
  };
  for (const Case &c : cases)
    EXPECT_EQ(frameAtTime(c.time, c.fps), c.frame) << c.time << " s at " << c.fps << " fps";
}

}  // namespace
}  // namespace horizel::host
