// Directions and image coordinates of a latitude-longitude panorama, and the rectangle a cone
// of directions covers.
#include "host/environment/panorama_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace horizel::host {
namespace {

void expectVec(Vec3 got, Vec3 want, double tol, const std::string &what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The heading difference between two u values, in (-0.5, 0.5].
double uDistance(double a, double b) {
  double d = std::fmod(a - b, 1.0);
  if (d > 0.5) d -= 1;
  if (d <= -0.5) d += 1;
  return d;
}

TEST(PanoramaMapping, KnownDirections) {
  const double s = std::sqrt(0.5);
  struct Case {
    double u, v, headingDegrees;
    Vec3 direction;
  };
  const Case cases[] = {
      {0.5, 0.5, 0, {0, 0, 1}},    // the picture's centre looks forward
      {0.75, 0.5, 0, {1, 0, 0}},   // its right-hand side is on the right
      {0.25, 0.5, 0, {-1, 0, 0}},  //
      {0.0, 0.5, 0, {0, 0, -1}},   // the edges meet behind
      {0.3, 0.0, 0, {0, 1, 0}},    // the top row is straight up
      {0.8, 1.0, 0, {0, -1, 0}},   // the bottom row straight down
      {0.5, 0.25, 0, {0, s, s}},   // half way up, forward
      {0.625, 0.75, 0, {0.5, -s, 0.5}},
      {0.5, 0.5, 90, {1, 0, 0}},    // the centre looks along (sin h, 0, cos h)
      {0.75, 0.5, 90, {0, 0, -1}},  // and the right-hand side turns with it
      {0.5, 0.5, -90, {-1, 0, 0}},  //
      {0.5, 0.5, 180, {0, 0, -1}},  //
      {0.5, 0.5, 30, {0.5, 0, std::sqrt(0.75)}},
      {0.5, 0.5, 390, {0.5, 0, std::sqrt(0.75)}},  // whole turns change nothing
      {1.75, 0.5, 0, {1, 0, 0}},                   // u is periodic
      {-0.25, 0.5, 0, {1, 0, 0}},
  };
  for (const Case &c : cases) {
    const std::string what = "u " + std::to_string(c.u) + ", v " + std::to_string(c.v) +
                             ", heading " + std::to_string(c.headingDegrees);
    const PanoramaMapping mapping(radians(c.headingDegrees));
    expectVec(mapping.direction(c.u, c.v), c.direction, 1e-12, what);
    expectVec(mapping.directionFromCosine(c.u, std::cos(kPi * c.v)), c.direction, 1e-12, what);
    const PanoramaPoint p = mapping.coordinates(c.direction * 3.5);  // any length
    EXPECT_GE(p.u, 0) << what;
    EXPECT_LT(p.u, 1) << what;
    EXPECT_NEAR(p.v, c.v, 1e-12) << what;
    if (c.v > 0 && c.v < 1) {
      EXPECT_NEAR(uDistance(p.u, c.u), 0, 1e-12) << what;
    }
  }
}

TEST(PanoramaMapping, CoordinatesAndDirectionsAreInverses) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0, 1), wide(-1e3, 1e3);
  const double headings[] = {0, 1, -2.5, radians(90), radians(-720 + 17), 1234.5};
  for (double h : headings) {
    const PanoramaMapping mapping(h);
    for (int i = 0; i < 2000; ++i) {
      // Image point → direction → image point (off the poles, where u is lost).
      const double u = unit(rng), v = 1e-6 + (1 - 2e-6) * unit(rng);
      const Vec3 d = mapping.direction(u, v);
      EXPECT_NEAR(length(d), 1, 1e-14);
      const PanoramaPoint p = mapping.coordinates(d);
      ASSERT_NEAR(uDistance(p.u, u), 0, 1e-11) << "heading " << h << ", u " << u << ", v " << v;
      ASSERT_NEAR(p.v, v, 1e-12) << "heading " << h << ", u " << u << ", v " << v;
      // Direction of any length → image point → the unit direction.
      const Vec3 any{wide(rng), wide(rng), wide(rng)};
      const PanoramaPoint q = mapping.coordinates(any);
      const Vec3 back = mapping.direction(q.u, q.v);
      ASSERT_NEAR(length(back - normalized(any)), 0, 1e-12) << "heading " << h;
      ASSERT_NEAR(length(mapping.directionFromCosine(q.u, std::cos(kPi * q.v)) - back), 0, 1e-12);
    }
  }
  // Near a pole the direction still comes back whole.
  const PanoramaMapping mapping(0.3);
  for (double v : {1e-9, 1e-5, 1 - 1e-9}) {
    const Vec3 d = mapping.direction(0.1, v);
    EXPECT_NEAR(mapping.coordinates(d).v, v, 1e-15 + 1e-9 * v);
  }
}

// Every direction inside a cone lands inside its rectangle, and the rectangle is no larger
// than the cone's extreme directions need.
TEST(PanoramaMapping, ConeBoxHoldsTheCone) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  const PanoramaMapping mapping;
  struct Case {
    double u, v, spread;
  };
  const Case cases[] = {{0.5, 0.5, 0.01}, {0.1, 0.5, 0.3},   {0.9, 0.2, 0.2},
                        {0.3, 0.05, 0.2}, {0.7, 0.97, 0.15}, {0.02, 0.5, 0.5},
                        {0.4, 0.12, 1.0}, {0.6, 0.5, 2.0},   {0.5, 0.01, 0.1}};
  for (const Case &c : cases) {
    const std::string what = "u " + std::to_string(c.u) + ", v " + std::to_string(c.v) +
                             ", spread " + std::to_string(c.spread);
    const PanoramaBox box = coneBox({c.u, c.v}, c.spread);
    const Vec3 axis = mapping.direction(c.u, c.v);
    const Vec3 t = normalized(cross(std::fabs(axis.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, axis));
    const Vec3 b = cross(axis, t);
    const double cosR = std::cos(c.spread / 2);
    double vLow = 1, vHigh = 0, uLow = 0, uHigh = 0;
    for (int i = 0; i < 20000; ++i) {
      // Even over the cone; the rim taken as often as the inside, to find the extremes.
      const double z = i % 2 ? cosR : 1 - unit(rng) * (1 - cosR);
      const double phi = 2 * kPi * unit(rng);
      const double r = std::sqrt(std::max(0.0, 1 - z * z));
      const Vec3 d = axis * z + t * (r * std::cos(phi)) + b * (r * std::sin(phi));
      const PanoramaPoint p = mapping.coordinates(d);
      ASSERT_GE(p.v, box.vLow - 1e-12) << what;
      ASSERT_LE(p.v, box.vHigh + 1e-12) << what;
      vLow = std::min(vLow, p.v);
      vHigh = std::max(vHigh, p.v);
      const double du = uDistance(p.u, c.u);
      if (!box.wholeCircle) {
        ASSERT_GE(du, box.uLow - c.u - 1e-12) << what;
        ASSERT_LE(du, box.uHigh - c.u + 1e-12) << what;
      }
      uLow = std::min(uLow, du);
      uHigh = std::max(uHigh, du);
    }
    // Tight: the cone reaches (nearly) every edge of its rectangle.
    // (Round a pole the extreme is a single direction, which random points only come near.)
    EXPECT_NEAR(vLow, box.vLow, box.vLow == 0 ? 2e-2 : 2e-3) << what;
    EXPECT_NEAR(vHigh, box.vHigh, box.vHigh == 1 ? 2e-2 : 2e-3) << what;
    if (box.wholeCircle) {
      EXPECT_EQ(box.uLow, 0) << what;
      EXPECT_EQ(box.uHigh, 1) << what;
      EXPECT_GT(uHigh - uLow, 0.99) << what << ": a cone round a pole holds every heading";
    } else {
      EXPECT_NEAR(uLow, box.uLow - c.u, 2e-3) << what;
      EXPECT_NEAR(uHigh, box.uHigh - c.u, 2e-3) << what;
    }
  }
  // A point, and a cone of the whole sphere.
  const PanoramaBox point = coneBox({0.25, 0.5}, 0);
  EXPECT_EQ(point.uLow, 0.25);
  EXPECT_EQ(point.uHigh, 0.25);
  EXPECT_EQ(point.vLow, 0.5);
  EXPECT_EQ(point.vHigh, 0.5);
  const PanoramaBox all = coneBox({0.25, 0.5}, 2 * kPi);
  EXPECT_TRUE(all.wholeCircle);
  EXPECT_EQ(all.vLow, 0);
  EXPECT_EQ(all.vHigh, 1);
  const PanoramaBox nan = coneBox({0.25, 0.5}, std::nan(""));
  EXPECT_EQ(nan.uHigh - nan.uLow, 0);
}

}  // namespace
}  // namespace horizel::host
