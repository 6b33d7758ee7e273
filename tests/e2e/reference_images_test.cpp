// The example scenes, rendered small, against committed reference pictures.
//
// To regenerate the references after a deliberate change of the pictures, run
//   HORIZEL_UPDATE_REFERENCES=1 ./e2e_tests --gtest_filter='ExampleScenes.*'
// look at the new tests/data/reference_*.png files, and commit them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/scene/default_scene.h"
#include "render_support.h"

namespace horizel::test {
namespace {

using host::Picture;

TEST(ExampleScenes, MatchReferencePictures) {
  struct Case {
    const char *scene;
    double time;
  };
  const Case cases[] = {{"reference", 0}, {"fog", 0},         {"glass", 0},       {"blur", 0},
                        {"projector", 0}, {"bump", 0},        {"animated", 0},    {"animated", 1.5},
                        {"default", 0},   {"catcher", 0},     {"horizon", 0},     {"studio", 0},
                        {"tiles", 0},     {"envelopes", 0.5}, {"envelopes", 1.5}, {"ice", 0},
                        {"ice_saved", 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    nlohmann::json scene = exampleScene(c.scene);
    scene["render"]["width"] = 96;
    scene["render"]["height"] = 54;
    scene["render"]["samples"] = 1;
    scene["render"]["time"] = c.time;
    expectMatchesReference(renderScene(scene, 1),
                           std::string(c.scene) + "_t" + std::to_string(int(c.time * 10)),
                           "case " + std::to_string(i) + " (" + c.scene + ")");
  }
}

TEST(ExampleScenes, DefaultFileIsTheBuiltInScene) {
  EXPECT_EQ(nlohmann::json::parse(host::defaultSceneText()), exampleScene("default"));
}

}  // namespace
}  // namespace horizel::test
