// The name suggested for a mistyped command or option: near ones found, far ones never
// offered, one-letter options left alone.
#include "nearest_name.h"

#include <gtest/gtest.h>

namespace horizel::app {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsChangesAndSwaps) {
  const struct {
    const char *a, *b;
    size_t distance;
  } cases[] = {
      {"", "", 0},
      {"render", "render", 0},
      {"rendr", "render", 1},
      {"renderr", "render", 1},
      {"randor", "render", 2},
      {"mrege", "merge", 1},
      {"Render", "render", 0},
      {"", "info", 4},
      {"abc", "", 3},
      {"ca", "abc", 3},
      {"--widht", "--width", 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(NearestName, SuggestsOnlyNamesNearEnoughToHaveBeenMeant) {
  const std::vector<std::string> commands = {"render", "info", "panel", "merge"};
  const std::vector<std::string> options = {"--width", "--height", "--samples", "--time", "--tile",
                                            "-o",      "--output", "-q",        "-h"};
  const struct {
    const std::vector<std::string> &names;
    const char *word, *nearest;
  } cases[] = {
      {commands, "rendr", "render"},
      {commands, "RENDER", "render"},
      {commands, "inf", "info"},
      {commands, "pnael", "panel"},
      {commands, "x", ""},
      {commands, "frobnicate", ""},
      {commands, "", ""},
      {options, "--widht", "--width"},
      {options, "--sample", "--samples"},
      {options, "-width", "--width"},
      {options, "--bogus", ""},
      // One letter: every other letter is one edit away, so nothing is suggested.
      {options, "-x", ""},
      {options, "-V", ""},
      // Equally near: the first listed.
      {options, "--tme", "--time"},
  };
  for (const auto &c : cases) EXPECT_EQ(nearestName(c.word, c.names), c.nearest) << c.word;
}

}  // namespace
}  // namespace horizel::app
