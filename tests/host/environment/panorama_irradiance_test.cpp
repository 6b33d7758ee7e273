// The irradiance of a panorama from its pixels, against closed forms.
#include "host/environment/panorama_irradiance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "panorama_map.h"

namespace horizel::host {
namespace {

std::string describe(Vec3 n) {
  return "normal " + std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z);
}

const Vec3 kNormals[] = {{0, 1, 0},        {0, -1, 0},       {1, 0, 0},    {0, 0, -1},  {1, 1, 1},
                         {-0.3, 0.1, 0.9}, {0.2, -0.7, 0.1}, {1e-3, 1, 0}, {0, 1e-9, 1}};

// Constant radiance c: pi·c on every surface, however coarse the picture (the horizon then
// crosses pixels that are a large part of the sphere).
TEST(PanoramaIrradiance, ConstantGivesPiTimesTheRadiance) {
  const Vec3 c{0.5, 1, 2};
  const int sizes[][2] = {{1, 1}, {2, 1}, {3, 2}, {8, 4}, {64, 32}, {1, 16}};
  for (auto [w, h] : sizes) {
    const std::vector<float> rgb = mapOf(w, h, [&](int, int) { return c; });
    for (double heading : {0.0, 0.7})
      for (Vec3 n : kNormals) {
        const Vec3 e = panoramaIrradiance(w, h, rgb, PanoramaMapping(heading), n);
        EXPECT_NEAR(e.x, kPi * c.x, 1e-6 * kPi * c.x) << w << "x" << h << ", " << describe(n);
        EXPECT_NEAR(e.z, kPi * c.z, 1e-6 * kPi * c.z) << w << "x" << h << ", " << describe(n);
      }
  }
}

// A uniformly lit upper hemisphere (a sky with a black ground) on a surface tilted by alpha
// from facing up: E = pi (1 + cos alpha) / 2. The rows' edge at the horizon is a pixel edge.
TEST(PanoramaIrradiance, SkyDomeOnATiltedSurface) {
  for (auto [w, h] : {std::pair{8, 4}, std::pair{64, 32}, std::pair{360, 180}}) {
    const std::vector<float> rgb = mapOf(w, h, [half = h / 2](int, int y) {
      return Vec3{y < half ? 1.0 : 0.0, 0, 0};
    });
    for (double alpha : {0.0, 0.3, 1.0, kPi / 2, 2.0, 2.9, kPi})
      for (double heading : {0.0, 1.1}) {
        const Vec3 n{std::sin(alpha) * std::cos(heading), std::cos(alpha),
                     std::sin(alpha) * std::sin(heading)};
        const double want = kPi * (1 + std::cos(alpha)) / 2;
        const double got = panoramaIrradiance(w, h, rgb, PanoramaMapping(0.4), n).x;
        EXPECT_NEAR(got, want, 1e-6 * kPi) << w << "x" << h << ", tilt " << alpha;
      }
  }
}

// One lit pixel wholly above the surface: its radiance times n·∫w dw over its patch, which
// for a small pixel is close to its solid angle times the cosine at its centre.
TEST(PanoramaIrradiance, OneLitPixel) {
  const int w = 360, h = 180;
  const int px = 250, py = 60;
  const std::vector<float> rgb = mapOf(w, h, [&](int x, int y) {
    return x == px && y == py ? Vec3{7, 7, 7} : Vec3{};
  });
  const PanoramaMapping mapping(0.25);
  const Vec3 centre = mapping.direction((px + 0.5) / w, (py + 0.5) / h);
  const double solidAngle = 2 * kPi / w * (std::cos(kPi * py / h) - std::cos(kPi * (py + 1) / h));
  for (Vec3 n : {centre, Vec3{0, 1, 0}, normalized(centre + Vec3{0.3, -0.5, 0.2})}) {
    const double got = panoramaIrradiance(w, h, rgb, mapping, n).x;
    EXPECT_NEAR(got, 7 * solidAngle * dot(normalized(n), centre), 1e-4 * 7 * solidAngle)
        << describe(n);
  }
  // Below the surface's horizon it gives nothing.
  EXPECT_EQ(panoramaIrradiance(w, h, rgb, mapping, -centre).x, 0);
}

// Turning the panorama and the surface together changes nothing.
TEST(PanoramaIrradiance, TurnsWithTheHeading) {
  const int w = 96, h = 48;
  std::mt19937 rng(67);
  std::uniform_real_distribution<double> unit(0, 3);
  const std::vector<float> rgb = mapOf(w, h, [&](int, int) {
    return Vec3{unit(rng), unit(rng), unit(rng)};
  });
  for (double heading : {0.5, -2.0, 3.0})
    for (Vec3 n : kNormals) {
      const Vec3 turned{n.x * std::cos(heading) + n.z * std::sin(heading), n.y,
                        n.z * std::cos(heading) - n.x * std::sin(heading)};
      const Vec3 a = panoramaIrradiance(w, h, rgb, PanoramaMapping(0), n);
      const Vec3 b = panoramaIrradiance(w, h, rgb, PanoramaMapping(heading), turned);
      EXPECT_NEAR(b.y, a.y, 1e-9 * a.y) << "heading " << heading << ", " << describe(n);
    }
  // A normal that is not a direction gives black.
  for (Vec3 n : {Vec3{}, Vec3{NAN, 1, 0}, Vec3{INFINITY, 0, 0}})
    EXPECT_EQ(panoramaIrradiance(w, h, rgb, PanoramaMapping(), n), Vec3{});
}

}  // namespace
}  // namespace horizel::host
