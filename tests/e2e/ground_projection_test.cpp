// The projected ground: a plane showing the panorama's floor as seen from the point the
// panorama was taken from. From that point the plane disappears into the panorama; camera
// and reflection rays see one projection; the scene's shadows darken it as a catcher darkens
// a plate of the same ground.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/environment/environment.h"
#include "host/render/render_session.h"
#include "host/trace/camera.h"
#include "panorama_map.h"
#include "render_support.h"
#include "temporary_folder.h"
#include "test_images.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;
using host::Picture;
using host::Vec3;
using json = nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
const std::string kCourtyard = "/usr/share/blender/datafiles/studiolights/world/courtyard.exr";

class GroundProjection : public TemporaryFolderTest {
 protected:
  Picture render(const json &scene) { return renderScene(scene, 2, dir_.string()); }
};

json projectedPlane(const json &settings) {
  json s = {{"altitude", 0}, {"ground_projection", true}};
  s.update(settings);
  return json::array({{{"server", "Vethra_Horizel"}, {"settings", s}}});
}

double meanAbsoluteDifference(const Picture &a, const Picture &b, int y0, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int k = 0; k < 3; ++k) sum += std::fabs(double(a.at(x, y)[k]) - b.at(x, y)[k]);
  return sum / (3.0 * a.width * (y1 - y0));
}

// Seen from the projection centre, the projected ground is the panorama's floor itself: the
// picture with the plane is the picture of the panorama alone, whether the centre follows the
// camera or is fixed where the camera stands, with the panorama turned, at any pitch.
TEST_F(GroundProjection, FromTheCentreThePlaneIsThePanoramasOwnFloor) {
  const json base = {
      {"render", {{"width", 160}, {"height", 90}, {"samples", 4}}},
      {"camera", {{"position", {0.3, 1.6, -0.2}}, {"target", {2, 0.9, 6}}, {"fov", 70}}},
      {"environment", {{"file", kCourtyard}, {"rotation", 40}}}};
  const Picture alone = render(base);
  struct Case {
    const char *name;
    json settings;
  } cases[] = {
      {"centre above the camera", {{"altitude", 0.1}, {"projection_height", 1.5}}},
      {"fixed centre where the camera stands",
       {{"altitude", 0.1},
        {"projection_height", 1.5},
        {"projection_centre", 1},
        {"projection_x", 0.3},
        {"projection_z", -0.2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    json scene = base;
    scene["volumetrics"] = projectedPlane(c.settings);
    const Picture withPlane = render(scene);
    EXPECT_LT(meanAbsoluteDifference(withPlane, alone, 0, alone.height), 0.002);
    // No seam: no row, the rows at the horizon included, differs on average by more than a
    // small fraction of the floor's brightness.
    for (int y = 0; y < alone.height; ++y)
      EXPECT_LT(meanAbsoluteDifference(withPlane, alone, y, y + 1), 0.005) << "row " << y;
  }
  // Not from the centre, the same plane is not the panorama: the test above would see a wrong
  // projection.
  json lower = base;
  lower["volumetrics"] = projectedPlane({{"altitude", 0.1}, {"projection_height", 0.8}});
  EXPECT_GT(meanAbsoluteDifference(render(lower), alone, 0, alone.height), 0.01);
}

// A panorama that changes smoothly over the lower half, round the horizon and towards the
// nadir, so that every direction down sees its own colour.
std::vector<float> smoothFloor(int w, int h) {
  return host::mapOf(w, h, [&](int x, int y) {
    const double u = (x + 0.5) / w, v = std::max((y + 0.5) / h, 0.5);
    const double s = std::sin(kPi * v);
    return Vec3{0.45 + 0.35 * std::sin(2 * kPi * u) * s, 0.45 + 0.35 * std::cos(2 * kPi * u) * s,
                0.1 + 1.4 * (v - 0.5)};
  });
}

// A mirror ball on the projected ground reflects the ground the camera sees: for every pixel,
// the camera ray, or its reflection in the ball, meets the ground at Q, and the pixel shows
// the panorama in the direction from the projection centre to Q.
TEST_F(GroundProjection, AMirrorBallReflectsTheGroundTheCameraSees) {
  const int pw = 256, ph = 128;
  std::vector<float> pixels = smoothFloor(pw, ph);
  std::vector<float> r, g, b;
  for (size_t i = 0; i < pixels.size(); i += 3)
    r.push_back(pixels[i]), g.push_back(pixels[i + 1]), b.push_back(pixels[i + 2]);
  const std::string file = (dir_ / "floor.exr").string();
  writeTestExr(file, pw, ph, {{"R", r}, {"G", g}, {"B", b}});
  const auto environment = host::Environment::fromPixels(pw, ph, pixels, {});
  ASSERT_TRUE(environment);

  const int w = 64, h = 48;
  const Vec3 ball{0, 0.5, 0}, centre{0.5, 1.5, -1};
  const double radius = 0.5;
  const json scene = {
      {"render", {{"width", w}, {"height", h}, {"samples", 1}}},
      {"camera", {{"position", {0, 1.2, -3}}, {"target", {0, 0.4, 0}}, {"fov", 50}}},
      {"environment", {{"file", file}}},
      {"objects",
       {{{"shape", "sphere"},
         {"position", {ball.x, ball.y, ball.z}},
         {"radius", radius},
         {"surface", {{"color", {0, 0, 0}}, {"diffuse", 0}, {"specular", 0}, {"reflection", 1}}}}}},
      {"volumetrics", projectedPlane({{"projection_height", centre.y},
                                      {"projection_centre", 1},
                                      {"projection_x", centre.x},
                                      {"projection_z", centre.z}})}};
  const Picture picture = render(scene);
  host::RenderSession session(host::SceneSource::fromText(scene.dump(), "test scene", dir_),
                              HORIZEL_MODULE_PATH);
  const host::CameraRays rays(session.scene().camera, 0, w, h);

  int reflected = 0, direct = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Vec3 O = rays.origin(), D = rays.direction(x + 0.5, y + 0.5);
      // The ball first: a hit reflects the ray.
      const Vec3 oc = O - ball;
      const double bq = dot(oc, D), cq = dot(oc, oc) - radius * radius, disc = bq * bq - cq;
      const bool onBall = disc > 0 && -bq - std::sqrt(disc) > 0;
      if (onBall) {
        const Vec3 M = O + D * (-bq - std::sqrt(disc)), N = (M - ball) * (1 / radius);
        // Rays that graze the ball reflect into its neighbourhood's detail: keep clear of them.
        if (dot(D, N) > -0.3) continue;
        D = D - N * (2 * dot(D, N));
        O = M;
      }
      if (!(D.y < -0.05)) continue;  // the sky, or the ground too far towards the horizon
      const Vec3 Q = O + D * (-O.y / D.y);
      const Vec3 expected = environment->radiance(Q - centre);
      const Vec3 seen = picture.at(x, y);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(seen[k], expected[k], 0.01 + 0.02 * expected[k])
            << (onBall ? "reflected" : "direct") << " at " << x << ", " << y;
      ++(onBall ? reflected : direct);
    }
  // The view holds both kinds of pixel.
  EXPECT_GT(reflected, 50);
  EXPECT_GT(direct, 500);
}

// The shadow of a ball on the projected ground is the catcher's: the same render with a
// catcher over a plate of the ground without the ball gives the same picture.
TEST_F(GroundProjection, ShadowsDarkenTheGroundAsACatcherDarkensItsPlate) {
  json scene = {
      {"render", {{"width", 64}, {"height", 40}, {"samples", 1}}},
      {"camera", {{"position", {0, 1.6, -4}}, {"target", {0, 0.3, 0}}, {"fov", 55}}},
      {"environment", {{"file", kCourtyard}}},
      {"lights",
       {{{"type", "distant"},
         {"rotation", {60, 40, 0}},
         {"color", {1, 0.9, 0.8}},
         {"shadow", "raytrace"}},
        {{"type", "point"},
         {"position", {-2, 3, -1}},
         {"intensity", 0.6},
         {"shadow", "raytrace"}}}},
      {"volumetrics", projectedPlane({{"projection_height", 1.4}, {"projection_centre", 1}})}};
  const Picture ground = render(scene);
  const std::string plate = (dir_ / "ground.pfm").string();
  host::writePicture(ground, plate);

  scene["objects"] = {{{"shape", "sphere"}, {"position", {0, 0.6, 0}}, {"radius", 0.6}}};
  const Picture projected = render(scene);
  scene["volumetrics"][0]["settings"]["ground_projection"] = false;
  scene["volumetrics"][0]["settings"]["shadow_catcher"] = true;
  scene["backdrop"] = {{"image", plate}};
  const Picture caught = render(scene);

  int shadowed = 0;
  for (int y = 0; y < ground.height; ++y)
    for (int x = 0; x < ground.width; ++x) {
      for (int k = 0; k < 3; ++k)
        ASSERT_NEAR(projected.at(x, y)[k], caught.at(x, y)[k], 1e-5 + 1e-5 * caught.at(x, y)[k])
            << x << ", " << y;
      shadowed += projected.at(x, y).x < 0.8 * ground.at(x, y).x;
    }
  EXPECT_GT(shadowed, 20);  // the ball's shadows lie in the frame
}

}  // namespace
}  // namespace horizel::test
