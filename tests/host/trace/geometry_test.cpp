#include "host/trace/geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace horizel::host {
namespace {

TEST(Geometry, HitsShapesWithWorldNormals) {
  Scene scene;
  Object ball;
  ball.shape = Shape::Sphere;
  ball.radius = 1;
  ball.xf.position = Vec3{0, 0, 5};
  scene.objects.push_back(ball);
  Object box;
  box.shape = Shape::Box;
  box.size = {2, 2, 2};
  box.xf.position = Vec3{10, 0, 5};
  box.xf.rotation = Vec3{45, 0, 0};
  scene.objects.push_back(box);
  Object quad;
  quad.shape = Shape::Quad;
  quad.size = {4, 1, 4};
  quad.xf.position = Vec3{-10, -1, 5};
  quad.xf.scale = Vec3{2, 1, 2};
  scene.objects.push_back(quad);
  Geometry g(scene);

  struct Case {
    Vec3 origin, dir;
    size_t object;
    double t;
    Vec3 normal;
  };
  const double s = std::sqrt(2.0);
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, 0, 4, {0, 0, -1}},
      {{0, 5, 5}, {0, -1, 0}, 0, 4, {0, 1, 0}},
      {{10, 0, 0}, {0, 0, 1}, 1, 5 - s, {-1 / s, 0, -1 / s}},  // the turned box's edge-on corner
      {{-13.9, 3, 5}, {0, -1, 0}, 2, 4, {0, 1, 0}},            // scaled quad: 8 m wide
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    GeometryHit hit;
    ASSERT_TRUE(g.intersect(cases[i].origin, cases[i].dir, 0, 1e30, hit)) << "case " << i;
    EXPECT_EQ(hit.object, cases[i].object) << "case " << i;
    EXPECT_NEAR(hit.t, cases[i].t, 1e-4) << "case " << i;
    if (i != 2) {
      EXPECT_NEAR(dot(hit.normal, cases[i].normal), 1, 1e-4) << "case " << i;
    }
  }
  GeometryHit hit;
  EXPECT_FALSE(g.intersect({-16.5, 3, 5}, {0, -1, 0}, 0, 1e30, hit));  // beyond the scaled quad
  EXPECT_TRUE(g.occluded({0, 0, 0}, {0, 0, 1}, 0, 10));
  EXPECT_FALSE(g.occluded({0, 0, 0}, {0, 0, 1}, 0, 3.9));
}

TEST(Geometry, MovesWithKeyedMotion) {
  Scene scene;
  Object ball;
  ball.radius = 0.5;
  ball.xf.position.addKey(0, Vec3{0, 0, 5});
  ball.xf.position.addKey(1, Vec3{0, 0, 9});
  scene.objects.push_back(ball);
  Geometry g(scene, 0);
  GeometryHit hit;
  ASSERT_TRUE(g.intersect({0, 0, 0}, {0, 0, 1}, 0, 1e30, hit));
  EXPECT_NEAR(hit.t, 4.5, 1e-4);
  g.setTime(0.5);
  ASSERT_TRUE(g.intersect({0, 0, 0}, {0, 0, 1}, 0, 1e30, hit));
  EXPECT_NEAR(hit.t, 6.5, 1e-4);
}

// Embree aborts the process on a ray outside its range; every such ray must miss instead.
TEST(Geometry, RaysBeyondEmbreesRangeMissInsteadOfAborting) {
  Scene scene;
  Object ball;
  ball.radius = 1;
  ball.xf.position = Vec3{0, 0, 5};
  scene.objects.push_back(ball);
  Object huge;  // a sphere as big as the ranges the plane's rays reach
  huge.radius = 1e9;
  huge.xf.position = Vec3{0, 0, 0};
  huge.xf.scale = Vec3{1e7, 1e7, 1e7};
  scene.objects.push_back(huge);
  Geometry g(scene);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *what;
    Vec3 origin, dir;
    double tnear, tfar;
  };
  const Case cases[] = {
      {"origin at 1e20", {0, 1e20, -9}, {0, -1, 0}, 0, 1e30},
      {"origin at -1e19", {-1e19, 0, 0}, {1, 0, 0}, 0, inf},
      {"origin beyond float", {0, 1e300, 0}, {0, -1, 0}, 0, 1e30},
      {"infinite origin", {inf, 0, 0}, {-1, 0, 0}, 0, 1e30},
      {"NaN origin", {0, nan, 0}, {0, 0, 1}, 0, 1e30},
      {"NaN direction", {0, 0, 0}, {nan, 0, 0}, 0, 1e30},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 0, 1e30},
      {"direction beyond float", {0, 0, 0}, {0, 0, 1e300}, 0, 1e30},
      {"NaN tfar", {0, 0, 0}, {0, 0, 1}, 0, nan},
      {"NaN tnear", {0, 0, 0}, {0, 0, 1}, nan, 1e30},
      {"tnear past tfar", {0, 0, 0}, {0, 0, 1}, 10, 2},
  };
  for (const Case &c : cases) {
    GeometryHit hit;
    EXPECT_FALSE(g.intersect(c.origin, c.dir, c.tnear, c.tfar, hit)) << c.what;
    EXPECT_FALSE(g.occluded(c.origin, c.dir, c.tnear, c.tfar)) << c.what;
  }
  // Within range, far rays still meet the geometry: at 1e17 the huge sphere is in the way.
  GeometryHit hit;
  ASSERT_TRUE(g.intersect({0, 1e17, 0}, {0, -1, 0}, 0, inf, hit));
  EXPECT_EQ(hit.object, 1u);
  EXPECT_NEAR(hit.t / (1e17 - 1e16), 1, 1e-6);
  EXPECT_TRUE(g.occluded({0, 0, 0}, {0, 0, 1}, -1, 1e30)) << "a negative tnear starts at 0";
}

// An object scaled to (almost) nothing cannot be inverted in Embree's range: it is left out,
// and it does not shrink the range of the other objects.
TEST(Geometry, ObjectsScaledToNothingAreLeftOut) {
  Scene scene;
  // Large enough that a ray from 1e17 away meets it in single precision, where Embree's
  // answer for a small ball there depends on the processor's instructions.
  Object ball;
  ball.radius = 1e15;
  ball.xf.position = Vec3{0, 0, 2e15};
  scene.objects.push_back(ball);
  for (Vec3 scale : {Vec3{0, 1, 1}, Vec3{1e-20, 1e-20, 1e-20}, Vec3{1, 1e-300, 1}}) {
    Object flat;
    flat.shape = Shape::Box;
    flat.size = {1, 1, 1};
    flat.xf.position = Vec3{0, 0, 2};
    flat.xf.scale = scale;
    scene.objects.push_back(flat);
  }
  Object far;  // placed beyond Embree's range
  far.radius = 1;
  far.xf.position = Vec3{0, 0, 1e30};
  scene.objects.push_back(far);
  Geometry g(scene);
  EXPECT_TRUE(g.traceable(0));
  for (size_t i = 1; i < scene.objects.size(); ++i) EXPECT_FALSE(g.traceable(i)) << i;
  EXPECT_GE(g.reach(), 1e17);
  GeometryHit hit;
  for (Vec3 origin : {Vec3{0, 0, 0}, Vec3{0, 0, -1e17}}) {
    ASSERT_TRUE(g.intersect(origin, {0, 0, 1}, 0, 1e30, hit)) << origin.z;
    EXPECT_EQ(hit.object, 0u) << origin.z;
  }
  EXPECT_FALSE(g.intersect({0, 0, 1e20}, {0, 0, 1}, 0, 1e30, hit));
}

}  // namespace
}  // namespace horizel::host
