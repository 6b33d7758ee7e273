// The example scenes, rendered small, against committed reference pictures.
//
// To regenerate the references after a deliberate change of the pictures, run
//   HORIZEL_UPDATE_REFERENCES=1 ./e2e_tests --gtest_filter='ExampleScenes.*'
// look at the new tests/data/reference_*.png files, and commit them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/default_scene.h"
#include "render_support.h"

namespace horizel::test {
namespace {

using host::Picture;

// The picture as an 8-bit sRGB file holds it, so that fresh and stored pictures compare alike.
Picture quantised(const Picture &p) {
  Picture q = p;
  for (float &v : q.pixels) {
    double e = std::round(host::srgbEncode(v) * 255.0) / 255.0;
    v = float(e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4));
  }
  return q;
}

TEST(ExampleScenes, MatchReferencePictures) {
  struct Case {
    const char *scene;
    double time;
  };
  const Case cases[] = {{"reference", 0}, {"fog", 0},        {"glass", 0},
                        {"blur", 0},      {"projector", 0},  {"bump", 0},
                        {"animated", 0},  {"animated", 1.5}, {"default", 0}};
  const char *update = std::getenv("HORIZEL_UPDATE_REFERENCES");
  bool updating = update && std::string(update) == "1";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    nlohmann::json scene = exampleScene(c.scene);
    scene["render"]["width"] = 96;
    scene["render"]["height"] = 54;
    scene["render"]["samples"] = 1;
    scene["render"]["time"] = c.time;
    Picture fresh = quantised(renderScene(scene, 1));
    std::string path = std::string(HORIZEL_TEST_DATA) + "/reference_" + c.scene + "_t" +
                       std::to_string(int(c.time * 10)) + ".png";
    if (updating) {
      host::writePicture(fresh, path);
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "case " << i << ": no reference " << path
                                               << " (make it with HORIZEL_UPDATE_REFERENCES=1)";
    PictureDifference d = compare(fresh, host::readPicture(path), 0.02);
    EXPECT_LE(d.fractionOver, 0.01)
        << "case " << i << " (" << c.scene << "): " << d.fractionOver * 100
        << "% of the pixels differ, first at (" << d.firstX << ", " << d.firstY << "), largest "
        << d.maxError;
  }
}

TEST(ExampleScenes, DefaultFileIsTheBuiltInScene) {
  EXPECT_EQ(nlohmann::json::parse(host::defaultSceneText()), exampleScene("default"));
}

}  // namespace
}  // namespace horizel::test
