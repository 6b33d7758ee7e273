/*
 * Checks the light arithmetic at three levels: the falloff and cone functions on plain numbers,
 * the projection and sample-point functions on a PreparedLight filled in by hand, and a small
 * scene taken through prepare and evaluate. In the scene test prepare has to come first, because
 * evaluate is given entries of the model's own lights() list.
 */
#include "host/trace/light_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace horizel::host {
namespace {

TEST(LightModel, FalloffAndConeFactors) {
  struct Case {
    int code;
    double range, dist, expected;
  };
  // Linear falloff is 1 - dist / range, held at 0 from the range outwards: 1 - 1/4 = 0.75, and 0
  // at both 4 and 6. The inverse ones are range / dist, 2 / 1 = 2, and its square, (2 / 4)² =
  // 0.25, so they exceed 1 inside the range.
  const Case falloff[] = {{LWLFALL_OFF, 2, 5, 1},     {LWLFALL_LINEAR, 4, 1, 0.75},
                          {LWLFALL_LINEAR, 4, 4, 0},  {LWLFALL_LINEAR, 4, 6, 0},
                          {LWLFALL_INVDIST, 2, 1, 2}, {LWLFALL_INVDIST2, 2, 4, 0.25}};
  for (size_t i = 0; i < std::size(falloff); ++i)
    EXPECT_DOUBLE_EQ(falloffFactor(falloff[i].code, falloff[i].range, falloff[i].dist),
                     falloff[i].expected)
        << "case " << i;
  // At the light itself: finite, and the limit of what points close to it get (a linear
  // falloff of range 0 divided 0 by 0 there, the inverse ones divided by 0).
  for (auto [code, range] : {std::pair{LWLFALL_LINEAR, 0.0}, std::pair{LWLFALL_LINEAR, 2.0},
                             std::pair{LWLFALL_INVDIST, 2.0}, std::pair{LWLFALL_INVDIST2, 2.0}}) {
    double at = falloffFactor(code, range, 0);
    EXPECT_TRUE(std::isfinite(at)) << "code " << code << ", range " << range;
    EXPECT_GE(at, 1) << "code " << code << ", range " << range;
    // The tolerance is relative because the value at distance 0 has no upper bound here except
    // being finite.
    EXPECT_NEAR(falloffFactor(code, range, 1e-18), at, 1e-6 * at)
        << "code " << code << ", range " << range;
  }

  double radius = radians(30), edge = radians(10);
  // The factor takes a cosine and ramps linearly in it, not in the angle. The soft edge runs from
  // 20 to 30 degrees, and its half-way cosine of about 0.903 lies near 25.5 degrees.
  double ci = std::cos(radius - edge), co = std::cos(radius);
  EXPECT_EQ(coneFactor(ci, radius, edge), 1);
  EXPECT_EQ(coneFactor(co, radius, edge), 0);
  EXPECT_NEAR(coneFactor((ci + co) / 2, radius, edge), 0.5, 1e-12);
  EXPECT_EQ(coneFactor(std::cos(radius) + 1e-9, radius, 0), 1);  // a hard edge
}

TEST(LightModel, ProjectionCoordinates) {
  PreparedLight spot;
  spot.type = LWLIGHT_SPOT;
  spot.right = {1, 0, 0};
  spot.up = {0, 1, 0};
  spot.forward = {0, 0, 1};
  spot.coneRadius = radians(45);
  double u = -1, v = -1;
  // x / z = 1/2 and tan(45) = 1, so u = 0.5 + 0.5 / 2 = 0.75, while y = 0 gives the middle, 0.5.
  ASSERT_TRUE(spotProjection(spot, {1, 0, 2}, u, v));
  EXPECT_NEAR(u, 0.75, 1e-12);
  EXPECT_NEAR(v, 0.5, 1e-12);
  EXPECT_FALSE(spotProjection(spot, {0, 0, 0.5}, u, v));  // closer than cot(radius)
  EXPECT_FALSE(spotProjection(spot, {2.1, 0, 2}, u, v));  // outside the square
  // At 90 degrees the cotangent is 0, so the near limit alone would let z = 5 through; this cone
  // has to be refused for its angle.
  spot.coneRadius = radians(90);
  EXPECT_FALSE(spotProjection(spot, {0, 0, 5}, u, v));
}

TEST(LightModel, UnshadowedSpotAndDistant) {
  Scene scene;
  Light spot;
  spot.type = LWLIGHT_SPOT;
  spot.xf.position = Vec3{0, 4, 0};
  spot.xf.rotation = Vec3{0, 90, 0};  // straight down
  spot.color = Vec3{1, 0.5, 0.25};
  spot.intensity = 2.0;
  spot.coneDegrees = 20.0;
  spot.edgeDegrees = 0.0;
  scene.lights.push_back(spot);
  Light sun;
  sun.type = LWLIGHT_DISTANT;
  sun.xf.rotation = Vec3{0, 90, 0};
  scene.lights.push_back(sun);
  LightModel model;
  model.prepare(scene, 0, nullptr);

  // The colour is scaled by the intensity: 1 * 2 and 0.25 * 2. The direction runs from the light
  // to the point, hence y = -1.
  UnshadowedLight inside = model.evaluate(model.lights()[0], {0, 0, 0});
  EXPECT_NEAR(inside.color.x, 2, 1e-12);
  EXPECT_NEAR(inside.color.z, 0.5, 1e-12);
  EXPECT_NEAR(normalized(inside.direction).y, -1, 1e-12);
  // The point is atan(3 / 4), about 37 degrees, off the axis, outside the 20 degree cone.
  UnshadowedLight outside = model.evaluate(model.lights()[0], {3, 0, 0});
  EXPECT_EQ(outside.color, Vec3{});
  UnshadowedLight d = model.evaluate(model.lights()[1], {100, -50, 7});
  EXPECT_NEAR(d.direction.y, -1, 1e-12);
  EXPECT_EQ(d.color, (Vec3{1, 1, 1}));
}

TEST(LightModel, AreaAndLinearSamplesCoverTheLight) {
  PreparedLight area;
  area.type = LWLIGHT_AREA;
  area.right = {1, 0, 0};
  // With up along z the light lies in the xz plane, so the bounds below are on x and z.
  area.up = {0, 0, 1};
  area.size = 2;
  area.samples = 3;
  ASSERT_EQ(LightModel::samplePointCount(area), 9);
  Vec3 sum;
  for (int i = 0; i < 9; ++i) {
    // The two 0.5 values choose the middle of a stratum. Three strata across a size of 2 are 2/3
    // wide, with centres at -2/3, 0 and 2/3.
    Vec3 point = LightModel::samplePoint(area, i, 0.5, 0.5);
    EXPECT_LE(std::fabs(point.x), 1) << "sample " << i;
    EXPECT_LE(std::fabs(point.z), 1) << "sample " << i;
    sum += point;
  }
  EXPECT_NEAR(length(sum), 0, 1e-12);  // centred strata average to the centre
  EXPECT_NEAR(LightModel::samplePoint(area, 5, 0.5, 0.5).x, 2.0 / 3, 1e-12);  // row 1, column 2
  EXPECT_NEAR(LightModel::samplePoint(area, 5, 0.5, 0.5).z, 0, 1e-12);
  area.type = LWLIGHT_LINEAR;
  // A linear light is divided along its right axis alone, so the same setting gives 3 points and
  // not 3 * 3.
  ASSERT_EQ(LightModel::samplePointCount(area), 3);
  EXPECT_NEAR(LightModel::samplePoint(area, 0, 0.5, 0.5).x, -2.0 / 3, 1e-12);
  EXPECT_NEAR(LightModel::samplePoint(area, 2, 0.5, 0.5).x, 2.0 / 3, 1e-12);
}

}  // namespace
}  // namespace horizel::host
