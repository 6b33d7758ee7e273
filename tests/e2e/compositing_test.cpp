// Rendering for compositing: pictures with alpha, the shadow catcher over a background
// plate, and the same picture whether the host puts the plate behind or a compositor does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "render_support.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A ball on a catcher, lit from the left by an area light whose soft shadow falls to the
// right of the ball, with sky in the top rows of the picture.
json catcherScene() {
  return json::parse(R"({
    "render": {"width": 64, "height": 36, "samples": 1},
    "camera": {"position": [0, 1.5, -6], "target": [0, 0.5, 0], "fov": 50},
    "backdrop": {"color": [0.3, 0.4, 0.6]},
    "lights": [{"type": "area", "position": [-3, 5, -1], "rotation": [0, 90, 0], "size": 2.5,
                "samples": 4}],
    "objects": [{"shape": "sphere", "position": [0, 0.6, 0], "radius": 0.6,
                 "surface": {"color": [0.8, 0.3, 0.2], "reflection": 0.2}}],
    "volumetrics": [{"server": "Vethra_Horizel", "settings": {"shadow_catcher": true}}]
  })");
}

class Compositing : public TemporaryFolderTest {};
class BackdropPlate : public TemporaryFolderTest {};

TEST(Alpha, CoverageOfObjectsBackdropCatcherAndSoftShadows) {
  json scene = catcherScene();
  scene["render"]["alpha"] = true;
  const host::Picture p = renderScene(scene);
  ASSERT_TRUE(p.hasAlpha());
  for (int x = 0; x < p.width; ++x) EXPECT_EQ(p.alphaAt(x, 0), 0.0f) << "sky at " << x;
  EXPECT_EQ(p.alphaAt(0, p.height - 1), 0.0f) << "fully lit ground";
  EXPECT_EQ(p.at(0, p.height - 1).x, 0.0f) << "nothing of the lit ground shows";
  EXPECT_EQ(p.alphaAt(p.width / 2, p.height / 2), 1.0f) << "the ball";
  // One sample per pixel: coverage strictly between 0 and 1 comes from the soft shadow only,
  // on the ground below the ball's centre; the fully shadowed ground covers more than its
  // penumbra.
  int soft = 0;
  float darkest = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float a = p.alphaAt(x, y);
      if (a > 0 && a < 1) {
        ++soft;
        EXPECT_GT(y, p.height / 2) << "at " << x << ", " << y;
        darkest = std::max(darkest, a);
      }
    }
  EXPECT_GT(soft, 10);
  EXPECT_GT(darkest, 0.5f);
}

TEST(Alpha, AntialiasedEdgesCoverInPart) {
  json scene = catcherScene();
  scene["render"]["alpha"] = true;
  scene["render"]["samples"] = 4;
  scene["render"]["shadows"] = false;  // the catcher shows nothing: only the ball covers
  const host::Picture p = renderScene(scene);
  const int row = p.height / 2;
  EXPECT_EQ(p.alphaAt(0, row), 0.0f);
  EXPECT_EQ(p.alphaAt(p.width - 1, row), 0.0f);
  EXPECT_EQ(p.alphaAt(p.width / 2, row), 1.0f);
  int partial = 0;
  for (int x = 0; x < p.width; ++x) partial += p.alphaAt(x, row) > 0 && p.alphaAt(x, row) < 1;
  EXPECT_GE(partial, 2) << "one edge pixel each side of the ball at least";
}

TEST(Alpha, OffLeavesThePictureWithoutAlpha) {
  const host::Picture p = renderScene(catcherScene());
  EXPECT_FALSE(p.hasAlpha());
  // The catcher is composited over the backdrop: lit ground shows the backdrop exactly.
  const host::Vec3 ground = p.at(0, p.height - 1);
  EXPECT_EQ(ground.x, 0.3f);
  EXPECT_EQ(ground.y, 0.4f);
  EXPECT_EQ(ground.z, 0.6f);
}

TEST_F(Compositing, PictureOverThePlateIsTheHostsOwnPictureWithThePlate) {
  // 1. A plate of the frame's size: a ramp across, a ramp down.
  host::Picture plate(64, 36);
  for (int y = 0; y < plate.height; ++y)
    for (int x = 0; x < plate.width; ++x)
      plate.set(x, y, {0.1 + 0.8 * x / 63.0, 0.2 + 0.6 * y / 35.0, 0.5 - 0.3 * x / 63.0});
  const fs::path platePath = dir_ / "plate.exr";
  host::writePicture(plate, platePath.string());

  // 2. The catcher scene with soft shadows, a reflective catcher and anti-aliased edges.
  json scene = catcherScene();
  scene["render"]["samples"] = 4;
  scene["volumetrics"][0]["settings"]["Kr"] = 0.25;
  scene["backdrop"]["image"] = platePath.string();
  const fs::path scenePath = dir_ / "scene.json";
  std::ofstream(scenePath) << scene.dump(2);

  // 3. With alpha the plate is left out; without, the host puts it behind.
  std::string out;
  const std::string common = " --threads 1 -q --module " HORIZEL_MODULE_PATH " -o ";
  ASSERT_EQ(
      runProgram(
          "render " + scenePath.string() + " --alpha" + common + (dir_ / "rgba.exr").string(), out),
      0)
      << out;
  ASSERT_EQ(runProgram("render " + scenePath.string() + common + (dir_ / "own.exr").string(), out),
            0)
      << out;
  const host::Picture rgba = host::readPicture((dir_ / "rgba.exr").string());
  const host::Picture own = host::readPicture((dir_ / "own.exr").string());
  ASSERT_TRUE(rgba.hasAlpha());
  ASSERT_FALSE(own.hasAlpha());
  ASSERT_EQ(rgba.width, own.width);
  ASSERT_EQ(rgba.height, own.height);

  // 4. Premultiplied "over": fg + (1 - alpha) plate.
  double worst = 0;
  int partial = 0;
  for (int y = 0; y < own.height; ++y)
    for (int x = 0; x < own.width; ++x) {
      const float a = rgba.alphaAt(x, y);
      partial += a > 0 && a < 1;
      const host::Vec3 over = rgba.at(x, y) + (1.0 - a) * plate.at(x, y);
      const host::Vec3 d = over - own.at(x, y);
      worst = std::max({worst, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    }
  EXPECT_LE(worst, 1e-5);
  EXPECT_GT(partial, 10) << "the comparison covers soft shadows and edges";
  EXPECT_EQ(own.at(5, 0).x, plate.at(5, 0).x) << "camera rays that meet nothing see the plate";
}

TEST_F(Compositing, AlphaIsRefusedForPicturesThatCannotHoldIt) {
  std::string out;
  const fs::path picture = dir_ / "picture.pfm";
  EXPECT_EQ(runProgram("render --alpha --width 8 --height 8 -q -o " + picture.string(), out), 2)
      << out;
  EXPECT_NE(out.find("holds no alpha"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(picture));
}

TEST_F(Compositing, ScenesSavedBeforeTheseOptionsRenderAsTheirSettings) {
  // The fixture's data was saved (--save-scene) by the module before the catcher and the
  // fade existed, from a scene with these settings.
  const json settings = json::parse(R"({
    "altitude": 0.02, "Kd": 0.8, "Ks": 0.3, "gloss": 0.5, "Kr": 0.25, "refl_blur": 0.05,
    "refl_blur_sample": 2, "enhance_aa": true, "fog_flag": false,
    "color": {"value": [0.7, 0.7, 0.7],
              "texture": [{"type": "checker", "color": [0.8, 0.78, 0.7],
                           "color2": [0.3, 0.32, 0.36], "size": 1}]}})");
  const std::string saved = HORIZEL_TEST_DATA "/scene_saved_before_compositing.json";
  json scene = json::parse(std::ifstream(saved));
  ASSERT_EQ(scene["volumetrics"][0]["data"].get<std::string>().find("shadow_catcher"),
            std::string::npos);
  scene["volumetrics"][0].erase("data");
  scene["volumetrics"][0]["settings"] = settings;
  const fs::path fromSettings = dir_ / "settings.json";
  std::ofstream(fromSettings) << scene.dump(2);

  std::string out;
  const std::string common = " --threads 1 -q --module " HORIZEL_MODULE_PATH " -o ";
  ASSERT_EQ(runProgram("render " + saved + common + (dir_ / "saved.exr").string(), out), 0) << out;
  ASSERT_EQ(runProgram(
                "render " + fromSettings.string() + common + (dir_ / "settings.exr").string(), out),
            0)
      << out;
  const PictureDifference d = compare(host::readPicture((dir_ / "saved.exr").string()),
                                      host::readPicture((dir_ / "settings.exr").string()), 0.0);
  EXPECT_EQ(d.fractionOver, 0.0) << "first difference at (" << d.firstX << ", " << d.firstY << ")";
}

TEST_F(BackdropPlate, ReflectionsStillSeeTheBackdropColour) {
  // A mirror ball seen against a black plate: what it mirrors of the sky is the backdrop
  // colour, whatever the plate behind it.
  json scene = catcherScene();
  scene["objects"][0]["surface"] = {{"color", {0, 0, 0}}, {"diffuse", 0}, {"reflection", 1}};
  scene["render"]["shadows"] = false;
  const host::Picture withColour = renderScene(scene);
  host::Picture black(4, 4);
  host::writePicture(black, at("black.exr"));
  scene["backdrop"]["image"] = at("black.exr");
  const host::Picture withPlate = renderScene(scene);
  const int x = withColour.width / 2, y = withColour.height / 2 - 3;  // upper half of the ball
  EXPECT_EQ(withPlate.at(0, 0).x, 0.0f) << "the plate is behind";
  EXPECT_GT(withColour.at(x, y).z, 0.1f);
  EXPECT_EQ(withPlate.at(x, y).z, withColour.at(x, y).z) << "the mirrored sky";
}

}  // namespace
}  // namespace horizel::test
