// The plane's own gradient inputs in whole renders: the two example scenes against committed
// references, what their pictures must show, and the per-time records of a frame range.
//
// To regenerate the references after a deliberate change of the pictures, run
//   HORIZEL_UPDATE_REFERENCES=1 ./e2e_tests --gtest_filter='GradientRender.*'
// look at the new tests/data/reference_*.png files, and commit them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/render/render_session.h"
#include "host/textures/texture.h"
#include "render_support.h"

namespace horizel::test {
namespace {

using host::Picture;
using host::Vec3;

double brightness(Vec3 c) {
  return 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z;
}

nlohmann::json smallExample(const char *name) {
  nlohmann::json scene = exampleScene(name);
  scene["render"]["width"] = 96;
  scene["render"]["height"] = 54;
  scene["render"]["samples"] = 1;
  return scene;
}

// The pixel a world point falls in, for a camera given by position and target and the
// pinhole model of the renderer.
struct Pixel {
  int x, y;
};
Pixel project(const nlohmann::json &scene, Vec3 point) {
  const auto &cam = scene["camera"];
  auto vec = [](const nlohmann::json &v) {
    return Vec3{v[0].get<double>(), v[1].get<double>(), v[2].get<double>()};
  };
  Vec3 eye = vec(cam["position"]), target = vec(cam["target"]);
  Vec3 f = target - eye;
  f = f * (1.0 / std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z));
  double h = std::atan2(f.x, f.z), p = -std::asin(f.y);
  Vec3 right{std::cos(h), 0, -std::sin(h)};
  Vec3 up{std::sin(h) * std::sin(p), std::cos(p), std::cos(h) * std::sin(p)};
  Vec3 d = point - eye;
  auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  double W = scene["render"]["width"].get<double>(), H = scene["render"]["height"].get<double>();
  double t = std::tan(cam["fov"].get<double>() * M_PI / 360.0);
  double a = dot(d, right) / dot(d, f) / t, b = dot(d, up) / dot(d, f) / (t * H / W);
  return {int((a + 1) * W / 2), int((1 - b) * H / 2)};
}

TEST(GradientRender, ExamplesMatchReferencePictures) {
  for (const char *name : {"gradient_distance", "occlusion"})
    expectMatchesReference(renderScene(smallExample(name), 1), std::string(name) + "_t0", name);
}

TEST(GradientRender, DistanceColourChangesMonotonicallyDownTheImage) {
  // The camera looks down at the plane, so every pixel of the centre column is plane and
  // each row further down is nearer; the keys brighten with distance.
  Picture picture = renderScene(smallExample("gradient_distance"), 1);
  int x = picture.width / 2;
  double top = brightness(picture.at(x, 0)), bottom = brightness(picture.at(x, picture.height - 1));
  EXPECT_GT(top, bottom + 0.3) << "far plane brighter than near plane";
  int changes = 0;
  for (int y = 1; y < picture.height; ++y) {
    double above = brightness(picture.at(x, y - 1)), here = brightness(picture.at(x, y));
    EXPECT_LE(here, above + 1e-6) << "row " << y;
    if (here < above - 0.01) ++changes;
  }
  EXPECT_GE(changes, 3) << "several bands between the top and bottom rows";
}

TEST(GradientRender, OcclusionDarkensThePlaneBesideObjects) {
  nlohmann::json scene = smallExample("occlusion");
  scene["render"]["samples"] = 4;  // less noise in the single pixels compared below
  Picture picture = renderScene(scene, 1);
  struct Case {
    const char *where;
    Vec3 near, far;
  };
  // Plane points just beside an object against open plane behind the objects.
  const Case cases[] = {
      {"in front of the ball", {-1.3, 0, -0.2}, {-2.6, 0, 2.8}},
      {"in front of the pebble", {0.1, 0, -1.62}, {0, 0, 4}},
      {"beside the crate", {2.0, 0, -0.35}, {2.9, 0, 3.2}},
  };
  for (const Case &c : cases) {
    Pixel n = project(scene, c.near), f = project(scene, c.far);
    ASSERT_TRUE(n.x >= 0 && n.x < picture.width && n.y >= 0 && n.y < picture.height) << c.where;
    ASSERT_TRUE(f.x >= 0 && f.x < picture.width && f.y >= 0 && f.y < picture.height) << c.where;
    Vec3 cn = picture.at(n.x, n.y), cf = picture.at(f.x, f.y);
    // Both pixels are grey plane, not an object's colour.
    for (Vec3 col : {cn, cf})
      EXPECT_LT(std::max({col.x, col.y, col.z}) - std::min({col.x, col.y, col.z}), 0.05) << c.where;
    EXPECT_LT(brightness(cn), 0.8 * brightness(cf)) << c.where << ": pixel (" << n.x << ", " << n.y
                                                    << ") against (" << f.x << ", " << f.y << ")";
  }
}

TEST(GradientRender, PerTimeRecordsAreReleasedAfterAFrameRange) {
  nlohmann::json scene = smallExample("gradient_distance");
  scene["render"]["width"] = 16;
  scene["render"]["height"] = 9;
  // Counted over the whole process: compare with what earlier tests left.
  size_t liveBefore = host::liveGradientTimeRecords();
  size_t callsBefore = host::gradientTimeCalls();
  {
    host::RenderSession session(
        host::SceneSource::fromText(scene.dump(), "test scene", HORIZEL_SOURCE_DIR "/examples"),
        HORIZEL_MODULE_PATH);
    session.scene().render.threads = 1;
    double fps = session.scene().render.fps;
    for (int frame = 1; frame <= 10; ++frame) session.render(frame, frame / fps);
  }
  EXPECT_GE(host::gradientTimeCalls() - callsBefore, 10u) << "a record for every frame";
  EXPECT_EQ(host::liveGradientTimeRecords(), liveBefore) << "every record was given back";
}

TEST(GradientRender, ShadingObjectMustBeASceneObject) {
  nlohmann::json scene = smallExample("occlusion");
  scene["shading_object"] = "Nothing";
  try {
    renderScene(scene, 1);
    ADD_FAILURE() << "a scene naming an unknown shading object was accepted";
  } catch (const host::SceneFileError &e) {
    EXPECT_EQ(e.key(), "shading_object");
    EXPECT_NE(std::string(e.what()).find("Nothing"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace horizel::test
