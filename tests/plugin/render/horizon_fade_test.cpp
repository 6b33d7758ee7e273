#include "render/horizon_fade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plane_fixture.h"
#include "render/evaluate.h"

namespace horizel {
namespace {

class HorizonFade : public test::PlaneFixture {};

TEST_F(HorizonFade, SmoothstepBetweenStartAndEnd) {
  struct Case {
    double start, end, distance, seen;
  };
  const Case cases[] = {
      {0, 0, 1e6, 1.0},           // off by default
      {10, 10, 1e6, 1.0},         // no span: off
      {20, 10, 1e6, 1.0},         // end before start: off
      {10, 30, 5, 1.0},           // before the start
      {10, 30, 10, 1.0},          // at the start
      {10, 30, 15, 1 - 0.15625},  // a quarter of the way: 1 - (3 - 2/4)/16
      {10, 30, 20, 0.5},          // halfway
      {10, 30, 30, 0.0},          // at the end
      {10, 30, 1e9, 0.0},         // beyond
      {0, 40, 10, 1 - 0.15625},   // from the camera on
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    plane->fade_start = cases[i].start;
    plane->fade_end = cases[i].end;
    EXPECT_NEAR(horizonFade(*plane, cases[i].distance), cases[i].seen, 1e-15) << "case " << i;
  }
}

TEST(FadeSample, BlendsLinearlyWithWhatLiesBehind) {
  struct Case {
    double opacity, k, passed;  // passed: exp(-opacity) after fading
  };
  const Case cases[] = {
      {kOpaque, 1.0, 0.0},         // unfaded opaque plane
      {kOpaque, 0.25, 0.75},       // an opaque plane a quarter seen stops a quarter
      {std::log(2.0), 0.5, 0.75},  // half transparent, half seen: stops a quarter
      {0.0, 0.3, 1.0},             // a transparent sample stays transparent
      {kOpaque, 0.0, 1.0},         // not seen at all
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    LWVolumeSample s{};
    for (int c = 0; c < 3; ++c) {
      s.opacity[c] = cases[i].opacity;
      s.color[c] = 0.8;
    }
    fadeSample(cases[i].k, s);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(std::exp(-s.opacity[c]), cases[i].passed, 1e-12) << "case " << i;
      EXPECT_LE(s.opacity[c], kOpaque) << "case " << i;
      EXPECT_NEAR(s.color[c], 0.8 * cases[i].k, 1e-15) << "case " << i;
    }
  }
}

TEST_F(HorizonFade, OnlyCameraRaysSeeIt) {
  addLight();
  plane->fade_start = 5;
  plane->fade_end = 15;
  // A ray from (0, 10, 0) meets the plane 10 units away: halfway through the fade.
  struct Case {
    int flags;
    LWItemID source;
    bool faded;
  };
  const Case cases[] = {
      {LWVEF_CAMERA, host::cameraId(0), true},
      {LWVEF_SHADOW, host::lightId(0), false},
      {LWVEF_REFLECTION, nullptr, false},
      {LWVEF_REFRACTION, nullptr, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    log.samples.clear();
    access.flags = cases[i].flags;
    access.source = cases[i].source;
    records.handler.evaluate(plane, &access);
    ASSERT_EQ(log.samples.size(), 1u) << "case " << i;
    const double passed = std::exp(-log.samples[0].opacity[0]);
    EXPECT_NEAR(passed, cases[i].faded ? 0.5 : 0.0, 1e-12) << "case " << i;
  }
  // Beyond the end a camera ray is not even shaded.
  plane->fade_end = 9;
  log.samples.clear();
  log.radiosityNormals.clear();
  access.flags = LWVEF_CAMERA;
  access.source = host::cameraId(0);
  EXPECT_EQ(records.handler.evaluate(plane, &access), 1.0);
  EXPECT_TRUE(log.samples.empty());
  EXPECT_TRUE(log.radiosityNormals.empty());
}

}  // namespace
}  // namespace horizel
