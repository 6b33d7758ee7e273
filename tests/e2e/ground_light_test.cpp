// The ground in the host's indirect light: a catcher that catches what objects bounce onto
// it as well as their shadows, and the render pass that carries it for a compositor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/pictures/image_output.h"
#include "host/render/backdrop_plate.h"
#include "render_support.h"

namespace horizel::test {
namespace {

using host::Picture;
using host::Vec3;

float channelAt(const Picture &p, const std::string &name, int x, int y) {
  for (const host::PassChannel &pass : p.passes)
    if (pass.name == name) return pass.values[size_t(y) * size_t(p.width) + size_t(x)];
  ADD_FAILURE() << "no channel " << name;
  return NAN;
}

Vec3 passAt(const Picture &p, const std::string &layer, int x, int y) {
  return {channelAt(p, layer + ".R", x, y), channelAt(p, layer + ".G", x, y),
          channelAt(p, layer + ".B", x, y)};
}

// A red ball on a white catcher under a white sky (the backdrop's colour, "montecarlo"
// radiosity with one bounce), with the backdrop plate of the catcher example behind.
nlohmann::json redBallOnACatcher() {
  nlohmann::json scene = nlohmann::json::parse(R"({
    "render": {"width": 64, "height": 36, "samples": 1, "passes": ["catcher", "position"]},
    "camera": {"position": [0, 1.2, -4], "target": [0, 0.3, 2], "fov": 60},
    "backdrop": {"color": [1, 1, 1]},
    "radiosity": {"mode": "montecarlo", "bounces": 1, "rays": 256, "volumetrics": true},
    "objects": [{"shape": "sphere", "position": [0, 0.5, 0], "radius": 0.5,
                 "surface": {"color": [0.9, 0.05, 0.05]}}],
    "volumetrics": [{"server": "Vethra_Horizel",
                     "settings": {"color": [1, 1, 1], "shadow_catcher": true}}]
  })");
  scene["backdrop"]["image"] = std::string(HORIZEL_SOURCE_DIR) + "/examples/catcher_plate.png";
  return scene;
}

TEST(GroundLight, TheCatcherIsThePlateTimesItsPassAndThePlateItselfFarFromEveryObject) {
  const nlohmann::json scene = redBallOnACatcher();
  const Picture picture = renderScene(scene, 2);
  const Picture plate =
      host::fitPlateToFrame(host::readPicture(scene["backdrop"]["image"].get<std::string>()),
                            picture.width, picture.height);
  int ground = 0, changed = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (channelAt(picture, "P.Y", x, y) > 1e-4) continue;  // the ball
      ++ground;
      const Vec3 ratio = passAt(picture, "catcher", x, y);
      const Vec3 composite = plate.at(x, y) * ratio, seen = picture.at(x, y);
      changed += ratio != Vec3{1, 1, 1};
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((&seen.x)[c], (&composite.x)[c], 1e-5 * (1 + (&composite.x)[c]))
            << x << "," << y << " channel " << c;
    }
  EXPECT_GT(ground, 0);
  EXPECT_GT(changed, 0) << "the ball changes the ground's light somewhere";
  // The far ground: nothing near, the pass exactly 1 and the plate exactly as it is.
  const int x = picture.width / 2, y = 0;
  EXPECT_EQ(passAt(picture, "catcher", x, y), (Vec3{1, 1, 1}));
  EXPECT_EQ(picture.at(x, y), plate.at(x, y));
}

TEST(GroundLight, ARedBallBouncesRedOntoTheGroundBesideIt) {
  nlohmann::json scene = redBallOnACatcher();
  scene["render"]["width"] = 96;
  scene["render"]["height"] = 54;
  scene["camera"] = {{"position", {0, 6, -0.01}}, {"target", {0, 0, 0}}, {"fov", 50}};
  const Picture p = renderScene(scene, 2);
  // Looking down: the ground just beside the ball, at its equator's distance, and far off.
  auto redness = [&](int x, int y) {
    const Vec3 r = passAt(p, "catcher", x, y);
    return r.x / r.y;
  };
  const int cx = p.width / 2, cy = p.height / 2;
  const double beside = redness(cx + 12, cy), far = redness(p.width - 2, cy);
  EXPECT_GT(beside, 1.02) << "red bounced onto the ground beside the ball";
  EXPECT_NEAR(far, 1.0, 0.01);
  const Vec3 besideRatio = passAt(p, "catcher", cx + 12, cy);
  EXPECT_GT(besideRatio.x, besideRatio.z);
}

// Without bounces the catcher catches shadows as it always has: its pass is 1 − the shadow's
// density, grey.
TEST(GroundLight, WithoutBouncesThePassIsTheShadowsGreyFactor) {
  nlohmann::json scene = redBallOnACatcher();
  scene["radiosity"] = {{"mode", "off"}};
  scene["lights"] = {{{"type", "distant"}, {"rotation", {20, 50, 0}}, {"shadow", "raytrace"}}};
  scene["render"]["passes"] = {"catcher", "shadow"};
  const Picture p = renderScene(scene, 2);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Vec3 r = passAt(p, "catcher", x, y), s = passAt(p, "shadow", x, y);
      EXPECT_NEAR(r.x, 1 - s.x, 1e-6) << x << "," << y;
      EXPECT_EQ(r.x, r.y);
      EXPECT_EQ(r.y, r.z);
    }
}

}  // namespace
}  // namespace horizel::test
