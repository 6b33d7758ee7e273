/*
 * Checks the vector functions against values worked out by hand, mostly to within 1e-12. The
 * reflection and refraction cases pass a direction of travel and a surface normal, and include
 * inputs that are not of unit length, so the expected results also show that the functions
 * normalise them.
 */
#include "base/vector3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace horizel {
namespace {

void expectVec(const Vector3d &v, double x, double y, double z, const char *what) {
  EXPECT_NEAR(v.x, x, 1e-12) << what;
  EXPECT_NEAR(v.y, y, 1e-12) << what;
  EXPECT_NEAR(v.z, z, 1e-12) << what;
}

TEST(Vector3d, NormalizationKeepsZeroAndScalesEverythingElse) {
  expectVec(normalized({0, 0, 0}), 0, 0, 0, "zero stays zero");
  // The square, 1e-300, still fits a double, so the length does not underflow to 0.
  expectVec(normalized({3, 0, 4}), 0.6, 0, 0.8, "(3, 0, 4)");
  // No tolerance: a tiny non-zero vector still becomes unit length.
  expectVec(normalized({1e-150, 0, 0}), 1, 0, 0, "tiny vector");

  Vector3d v{0, 0, 2};
  const Vector3d returned = v.normalize();
  expectVec(v, 0, 0, 1, "normalize changes its operand");
  expectVec(returned, 0, 0, 1, "normalize returns the new value");

  const Vector3d kept{3, 0, 4};
  (void)normalized(kept);
  expectVec(kept, 3, 0, 4, "normalized leaves its operand");
}

TEST(Vector3d, CrossDotLength) {
  expectVec(cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1, "x cross y");
  EXPECT_DOUBLE_EQ(dot({1, 2, 3}, {4, -5, 6}), 12.0);
  EXPECT_DOUBLE_EQ(length({2, 3, 6}), 7.0);
}

TEST(Vector3d, ReflectNormalisesBothInputs) {
  const double s = 1 / std::sqrt(2.0);
  // With unit vectors the result is a - 2 (a·n) n: (s, -s) has a·n = -s, which turns y into -s +
  // 2s = s. The normal enters twice, so flipping its sign changes nothing.
  expectVec(reflect({1, -1, 0}, {0, 1, 0}), s, s, 0, "unit inputs");
  expectVec(reflect({2, -2, 0}, {0, 5, 0}), s, s, 0, "scaled inputs");
  expectVec(reflect({1, -1, 0}, {0, -1, 0}), s, s, 0, "normal facing away");
}

TEST(Vector3d, RefractCases) {
  struct Case {
    Vector3d a, n;
    double eta;
    Vector3d expected;
  };
  const double s = 1 / std::sqrt(2.0);
  // The cases turn on k = 1 - eta² (1 - cos²). In the third, cos² is about 0.0099, so k = 1 - 4 *
  // 0.9901 is negative; in the last, cos is 0 and eta 1, so k is exactly 0.
  const Case cases[] = {
      // eta 1 passes the (normalised) direction straight through.
      {{1, -1, 0}, {0, 1, 0}, 1.0, {s, -s, 0}},
      // Head-on into a denser medium.
      {{0, -1, 0}, {0, 1, 0}, 1 / 1.5, {0, -1, 0}},
      // Total internal reflection gives zero.
      {{1, -0.1, 0}, {0, 1, 0}, 2.0, {0, 0, 0}},
      // k exactly 0 (grazing at the critical angle) is not total reflection.
      {{1, 0, 0}, {0, 1, 0}, 1.0, {1, 0, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const Vector3d r = refract(c.a, c.n, c.eta);
    EXPECT_NEAR(r.x, c.expected.x, 1e-12) << "case " << i;
    EXPECT_NEAR(r.y, c.expected.y, 1e-12) << "case " << i;
    EXPECT_NEAR(r.z, c.expected.z, 1e-12) << "case " << i;
  }
}

TEST(Vector3d, RefractObeysSnellsLaw) {
  // 45 degrees in, index ratio 1/1.5: sin(out) = sin(in) / 1.5.
  const Vector3d r = refract({1, -1, 0}, {0, 1, 0}, 1 / 1.5);
  EXPECT_NEAR(length(r), 1.0, 1e-12);
  EXPECT_NEAR(r.x, std::sin(M_PI / 4) / 1.5, 1e-12);
  // Length and x alone would also fit a ray sent back upwards; the sign of y shows that it goes on
  // into the surface.
  EXPECT_LT(r.y, 0);
}

}  // namespace
}  // namespace horizel
