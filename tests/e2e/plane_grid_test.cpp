// The plane's colours on a grid of camera rays, against values worked out from the camera,
// the light and the plane's shading formula by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "render_support.h"

namespace horizel::test {
namespace {

using host::Vec3;

TEST(PlaneGrid, CompositedColoursMatchHandWorkedValues) {
  // The plane's defaults (colour 0.78, diffuse 1) plus a highlight, one unshadowed point
  // light, no ambient light, no fog; the camera looks along +Z from 2 m above the plane.
  const int W = 48, H = 32;
  const double fov = 60;
  const Vec3 eye{0, 2, 0}, lightPos{1, 4, 6}, backdrop{0.3, 0.5, 0.8};
  const double Kd = 1.0, Ks = 0.5, gloss = 0.3, C = 0.78;
  nlohmann::json scene = {
      {"render", {{"width", W}, {"height", H}, {"samples", 1}}},
      {"camera", {{"position", {eye.x, eye.y, eye.z}}, {"rotation", {0, 0, 0}}, {"fov", fov}}},
      {"backdrop", {{"color", {backdrop.x, backdrop.y, backdrop.z}}}},
      {"ambient", {{"intensity", 0}}},
      {"lights",
       {{{"name", "Bulb"},
         {"type", "point"},
         {"position", {lightPos.x, lightPos.y, lightPos.z}},
         {"shadow", "off"}}}},
      {"volumetrics",
       {{{"server", "Vethra_Horizel"}, {"settings", {{"Ks", Ks}, {"gloss", gloss}}}}}}};
  const host::Picture picture = renderScene(scene);
  ASSERT_EQ(picture.width, W);

  const double tanHalf = std::tan(fov * M_PI / 360.0);
  const double exponent = 4.0 * std::pow(2.0, 10.0 * gloss);
  int planePixels = 0, skyPixels = 0;
  for (int y = 1; y < H; y += 3) {
    for (int x = 0; x < W; x += 5) {
      const double a = (2.0 * (x + 0.5) / W - 1.0) * tanHalf;
      const double b = (1.0 - 2.0 * (y + 0.5) / H) * tanHalf * H / W;
      const Vec3 dir = host::normalized(Vec3{a, b, 1});
      Vec3 expected = backdrop;
      if (dir.y < 0) {
        const Vec3 P = eye + dir * (-eye.y / dir.y);
        const Vec3 L = host::normalized(P - lightPos);  // from the light to the point
        const Vec3 N{0, 1, 0};
        const double diffuse = std::max(0.0, host::dot(-L, N));
        const Vec3 halfway = host::normalized(-dir - L);
        const double c = std::max(0.0, host::dot(halfway, N));
        const double value = Kd * C * diffuse + Ks * std::pow(c, exponent);
        expected = {value, value, value};
        ++planePixels;
      } else {
        ++skyPixels;
      }
      const Vec3 got = picture.at(x, y);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], 2e-5) << "pixel " << x << "," << y << " channel " << i;
    }
  }
  EXPECT_GT(planePixels, 20);  // both kinds of ray are checked
  EXPECT_GT(skyPixels, 20);
}

}  // namespace
}  // namespace horizel::test
