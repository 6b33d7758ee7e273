// The progress line: its text from what it shows, and how often it is drawn, on a clock the
// test sets.
#include "progress_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace horizel::app {
namespace {

TEST(ProgressText, ShowsLabelBarPercentElapsedAndTimeLeft) {
  const struct {
    ProgressReport report;
    int width;
    const char *text;
  } cases[] = {
      // Nothing done and no time passed: no estimate.
      {{"rendering", 0, 0, 0}, 10, "rendering [          ]   0%  0:00 elapsed"},
      // Under a second: the pace is not known well enough for an estimate.
      {{"rendering", 0.5, 0.5, 0.9}, 10, "rendering [#####     ]  50%  0:00 elapsed"},
      {{"rendering", 0.25, 0.25, 10}, 8, "rendering [##      ]  25%  0:10 elapsed, 0:30 left"},
      // The estimate is of every frame; the bar and percentage of the frame.
      {{"frame 2 of 4", 0.5, 0.375, 75}, 4, "frame 2 of 4 [##  ]  50%  1:15 elapsed, 2:05 left"},
      {{"frame 7 (1 of 2)", 1, 0.5, 3725.2},
       2,
       "frame 7 (1 of 2) [##] 100%  1:02:05 elapsed, 1:02:06 left"},
      {{"rendering", 1, 1, 2}, 2, "rendering [##] 100%  0:02 elapsed, 0:00 left"},
      // Out-of-range fractions are held to 0 and 1.
      {{"rendering", -0.5, -1, 5}, 2, "rendering [  ]   0%  0:05 elapsed"},
      {{"rendering", 1.5, 2, 5}, 2, "rendering [##] 100%  0:05 elapsed, 0:00 left"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(progressText(c.report, c.width), c.text)
        << c.report.label << " " << c.report.elapsedSeconds;
}

TEST(ProgressText, LabelsSayTheFrameAndItsPlaceInTheRange) {
  EXPECT_EQ(progressLabel(false, 7, 1, 1), "rendering");
  EXPECT_EQ(progressLabel(true, 3, 3, 10), "frame 3 of 10");
  EXPECT_EQ(progressLabel(true, 102, 3, 10), "frame 102 (3 of 10)");
  EXPECT_EQ(progressLabel(true, -2, 1, 5), "frame -2 (1 of 5)");
}

TEST(ProgressText, ClockTextHasMinutesThenHours) {
  const struct {
    double seconds;
    const char *text;
  } cases[] = {{0, "0:00"},       {59.9, "0:59"},      {60, "1:00"}, {3599, "59:59"},
               {3600, "1:00:00"}, {90061, "25:01:01"}, {-3, "0:00"}, {1.0 / 0.0, "0:00"}};
  for (const auto &c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

// A line drawn into a list, on a clock the test moves.
struct Drawn {
  double now = 100;
  std::vector<std::string> writes;
  ProgressLine line{true, [this](const std::string &bytes) { writes.push_back(bytes); },
                    [this] { return now; }};
};

TEST(ProgressLine, DrawsOnlyChangesAndAtMostTenTimesASecond) {
  Drawn d;
  d.line.update("rendering", 0.001, 0.001);
  ASSERT_EQ(d.writes.size(), 1u);
  EXPECT_EQ(d.writes[0], "\r" + progressText({"rendering", 0.001, 0.001, 0}, 20) + "\033[K");
  // Many updates within a tenth of a second: none drawn, though the percentage changed.
  for (int i = 2; i <= 50; ++i) {
    d.now += 0.001;
    d.line.update("rendering", i * 0.001, i * 0.001);
  }
  EXPECT_EQ(d.writes.size(), 1u);
  // Past a tenth of a second, with the same text (the same percentage, still under a
  // second): nothing to draw.
  d.now = 100.2;
  d.line.update("rendering", 0.003, 0.003);
  EXPECT_EQ(d.writes.size(), 1u);
  // A new percentage is drawn once the tenth is past.
  d.line.update("rendering", 0.2, 0.2);
  ASSERT_EQ(d.writes.size(), 2u);
  EXPECT_NE(d.writes[1].find(" 20% "), std::string::npos) << d.writes[1];
  // Ticks of a fast render over three seconds: at most ten a second.
  for (int tick = 0; tick < 3000; ++tick) {
    d.now += 0.001;
    d.line.update("rendering", 0.2 + tick * 0.0002, 0.2 + tick * 0.0002);
  }
  EXPECT_LE(d.writes.size(), 2u + 30u);
  EXPECT_GE(d.writes.size(), 2u + 20u) << "a changing line is kept up to date";
  // The elapsed time alone changes the line.
  const size_t before = d.writes.size();
  d.now += 2;
  d.line.update("rendering", 0.8, 0.8);
  d.now += 2;
  d.line.update("rendering", 0.8, 0.8);
  EXPECT_EQ(d.writes.size(), before + 2);
  // Erased once when finished; a second finish writes nothing.
  d.line.finish();
  d.line.finish();
  EXPECT_EQ(d.writes.back(), "\r\033[K");
  EXPECT_EQ(d.writes.size(), before + 3);
  // The next frame draws at once.
  d.line.update("frame 2 of 2", 0, 0.5);
  EXPECT_EQ(d.writes.size(), before + 4);
}

TEST(ProgressLine, DrawsNothingWhenNotShownAndErasesWhatItDrewWhenDropped) {
  std::vector<std::string> writes;
  {
    ProgressLine hidden(
        false, [&](const std::string &bytes) { writes.push_back(bytes); }, [] { return 0.0; });
    hidden.update("rendering", 0.5, 0.5);
    hidden.finish();
  }
  EXPECT_TRUE(writes.empty());
  {
    ProgressLine shown(
        true, [&](const std::string &bytes) { writes.push_back(bytes); }, [] { return 0.0; });
    shown.update("rendering", 0.5, 0.5);
  }
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes.back(), "\r\033[K");
}

}  // namespace
}  // namespace horizel::app
