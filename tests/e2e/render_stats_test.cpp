// `horizel render --stats`: the rays traced, each kind counted under its own name, in the
// words and order the line has always had.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "render_support.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

struct RayLine {
  unsigned long long camera, shadow, reflection, refraction, module, radiosity, evaluations;
};

// The counts of the "rays:" line of `output`; fails the test when there is no such line.
RayLine rayLine(const std::string &output) {
  static const std::regex line(
      "(^|\n)rays: camera (\\d+), shadow (\\d+), reflection (\\d+), refraction (\\d+), traced "
      "by the module (\\d+), radiosity (\\d+); module evaluations (\\d+)\n");
  std::smatch m;
  if (!std::regex_search(output, m, line)) {
    ADD_FAILURE() << "no rays line in:\n" << output;
    return {};
  }
  auto n = [&](int i) { return std::stoull(m[i].str()); };
  return {n(2), n(3), n(4), n(5), n(6), n(7), n(8)};
}

using RenderStats = TemporaryFolderTest;

TEST_F(RenderStats, CountsEachKindOfRayUnderItsName) {
  std::string output;
  // The built-in scene: shadowing lights, a mirror, glass and the plane, which reflects.
  ASSERT_EQ(runProgram("render --width 16 --height 8 --samples 2 --threads 1 --stats -o " +
                           at("builtin.png"),
                       output),
            0)
      << output;
  RayLine r = rayLine(output);
  EXPECT_EQ(r.camera, 16u * 8u * 2u) << output;  // one per sample
  EXPECT_GT(r.shadow, 0u) << output;
  EXPECT_GT(r.reflection, 0u) << output;
  EXPECT_GT(r.refraction, 0u) << output;
  EXPECT_GT(r.module, 0u) << output;
  EXPECT_EQ(r.radiosity, 0u) << output;
  EXPECT_GT(r.evaluations, 0u) << output;

  // Backdrop radiosity on a sphere, without lights or volumetrics: only camera and
  // radiosity rays.
  std::ofstream(at("radiosity.json")) << R"({
    "render": {"width": 8, "height": 4, "samples": 1},
    "camera": {"position": [0, 1, -5], "target": [0, 0.5, 0], "fov": 50},
    "backdrop": {"color": [0.3, 0.4, 0.6]},
    "radiosity": {"mode": "backdrop", "rays": 9},
    "objects": [{"shape": "sphere", "position": [0, 0.5, 0], "radius": 1}]})";
  ASSERT_EQ(runProgram(
                "render " + at("radiosity.json") + " --threads 1 --stats -o " + at("radiosity.png"),
                output),
            0)
      << output;
  r = rayLine(output);
  EXPECT_EQ(r.camera, 8u * 4u) << output;
  EXPECT_GT(r.radiosity, 0u) << output;
  EXPECT_EQ(r.shadow + r.reflection + r.refraction + r.module + r.evaluations, 0u) << output;
}

}  // namespace
}  // namespace horizel::test
