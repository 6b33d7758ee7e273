#include "host/trace/geometry.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace horizel::host
