#include "render/shadow_catcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plane_fixture.h"

namespace horizel {
namespace {

using host::Vec3;

// What the test's `illuminate` answers for each light, by scene index: the host's sample
// with shadows applied.
struct HostSample {
  int result = 1;
  Vector3d color{1, 1, 1};
};
std::vector<HostSample> hostSamples;

int samplesIlluminate(LWItemID light, const LWDVector P, LWDVector dir, LWDVector color) {
  const host::ItemRef ref = host::itemRefOf(light);
  if (ref.type != LWI_LIGHT || ref.index >= hostSamples.size()) return 0;
  // The host's direction, from the light at (x, 4, 0) of the fixture towards P.
  dir[0] = P[0] - 4.0 * double(ref.index);
  dir[1] = P[1] - 4.0;
  dir[2] = P[2];
  hostSamples[ref.index].color.store(color);
  return hostSamples[ref.index].result;
}

// A reflection ray that meets geometry (distance 3) or nothing (-1), white either way.
double traceDistance = 3.0;
int traces = 0;
double whiteTrace(const LWDVector, const LWDVector, LWDVector color) {
  ++traces;
  color[0] = color[1] = color[2] = 1.0;
  return traceDistance;
}

class ShadowCatcher : public test::PlaneFixture {
 protected:
  void SetUp() override {
    test::PlaneFixture::SetUp();
    hostSamples.clear();
    traceDistance = 3.0;
    traces = 0;
    access.illuminate = samplesIlluminate;
    access.rayTrace = whiteTrace;
    access.flags = LWVEF_CAMERA;
    plane->shadow_catcher = 1;
    newFrame();
  }
  // A white light casting shadows, 4 units above (x, 0, 0), and the host's sample for it.
  host::Light &light(double x, HostSample sample, Vec3 shadowColor = {}) {
    host::Light l;
    l.xf.position = Vec3{x, 4, 0};
    l.shadowType = LWLSHAD_RAYTRACE;
    l.shadowColor = shadowColor;
    host.scene().lights.push_back(l);
    hostSamples.push_back(sample);
    fillGlobalItemCacheNow();
    return host.scene().lights.back();
  }
  LWVolumeSample evaluateOne() {
    log.samples.clear();
    records.handler.evaluate(plane, &access);
    EXPECT_EQ(log.samples.size(), 1u);
    return log.samples.empty() ? LWVolumeSample{} : log.samples[0];
  }
};

TEST_F(ShadowCatcher, DensityIsTheDiffuseLightTheShadowsTookAway) {
  struct Case {
    const char *what;
    std::vector<HostSample> samples;  // one light per sample, at x = 0, 4, 8, ...
    bool castsShadows;
    unsigned flags;
    double density;
    Vector3d color;  // shadow colour of every light: (0.2, 0.1, 0.4)
  };
  const Vector3d sc{0.2, 0.1, 0.4};
  const Case cases[] = {
      {"fully lit", {{1, {1, 1, 1}}}, true, 0, 0.0, {}},
      {"fully shadowed", {{0, {0, 0, 0}}}, true, 0, 1.0, sc},
      {"a quarter of the light arrives", {{1, {0.25, 0.25, 0.25}}}, true, 0, 0.75, 0.75 * sc},
      {"averaged over the channels", {{1, {1, 0.5, 0}}}, true, 0, 0.5, 0.5 * sc},
      {"a light without shadows never shadows", {{1, {0.3, 0.3, 0.3}}}, false, 0, 0.0, {}},
      {"a light without shadows that does not arrive", {{0, {0, 0, 0}}}, false, 0, 0.0, {}},
      {"a light that adds no diffuse light", {{0, {0, 0, 0}}}, true, LWLFL_NO_DIFFUSE, 0.0, {}},
      {"brighter than unshadowed is no shadow", {{1, {1.5, 1.5, 1.5}}}, true, 0, 0.0, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(std::string("case ") + std::to_string(i) + ": " + c.what);
    host.scene().lights.clear();
    hostSamples.clear();
    for (size_t l = 0; l < c.samples.size(); ++l) {
      host::Light &added = light(0, c.samples[l], Vec3{sc.x, sc.y, sc.z});
      if (!c.castsShadows) added.shadowType = LWLSHAD_OFF;
      added.flags = c.flags;
    }
    const CaughtShadow shadow = catchShadow(hitAt({0, 0, 0}, {0, 1, 0}, {0, -1, 0}), {0, 1, 0});
    EXPECT_NEAR(shadow.density, c.density, 1e-12);
    EXPECT_NEAR(shadow.color.x, c.color.x, 1e-12);
    EXPECT_NEAR(shadow.color.y, c.color.y, 1e-12);
    EXPECT_NEAR(shadow.color.z, c.color.z, 1e-12);
  }
}

TEST_F(ShadowCatcher, LightsAddUpByTheirDiffuseLightBeforeTheRatio) {
  // Straight above: cosine 1. The second light stands at (4, 4, 0): cosine 1/sqrt(2).
  light(0, {1, {1, 1, 1}}, {1, 0, 0});
  light(4, {0, {0, 0, 0}}, {0, 0, 1});
  const double c = 1 / std::sqrt(2.0);
  const CaughtShadow shadow = catchShadow(hitAt({0, 0, 0}, {0, 1, 0}, {0, -1, 0}), {0, 1, 0});
  EXPECT_NEAR(shadow.density, c / (1 + c), 1e-12);
  // Only the shadowed light's colour, in proportion to what it lost.
  EXPECT_NEAR(shadow.color.x, 0.0, 1e-12);
  EXPECT_NEAR(shadow.color.z, c / (1 + c), 1e-12);
}

TEST_F(ShadowCatcher, NoLightAtAllIsNoShadow) {
  EXPECT_EQ(catchShadow(hitAt({0, 0, 0}, {0, 1, 0}, {0, -1, 0}), {0, 1, 0}).density, 0.0);
  // A light below the ground lights nothing there.
  light(0, {1, {1, 1, 1}}).xf.position = Vec3{0, -4, 0};
  fillGlobalItemCacheNow();
  EXPECT_EQ(catchShadow(hitAt({0, 0, 0}, {0, 1, 0}, {0, -1, 0}), {0, 1, 0}).density, 0.0);
}

TEST_F(ShadowCatcher, FullyLitIsExactlyTransparentAndShadowLetsTheRestThrough) {
  light(0, {1, {1, 1, 1}});
  LWVolumeSample lit = evaluateOne();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lit.opacity[k], 0.0) << k;
    EXPECT_EQ(lit.color[k], 0.0) << k;
  }
  hostSamples[0].color = {0.4, 0.4, 0.4};  // density 0.6
  host.scene().lights[0].shadowColor = Vec3{0.5, 0.5, 0.5};
  fillGlobalItemCacheNow();
  LWVolumeSample shadowed = evaluateOne();
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(std::exp(-shadowed.opacity[k]), 0.4, 1e-12) << k;
    EXPECT_NEAR(shadowed.color[k], 0.5 * 0.6, 1e-12) << k;
  }
}

TEST_F(ShadowCatcher, ShadowRaysPassUntouched) {
  light(0, {0, {0, 0, 0}});
  access.source = host::lightId(0);
  access.flags = LWVEF_SHADOW;
  log.samples.clear();
  EXPECT_EQ(records.handler.evaluate(plane, &access), 1.0);
  EXPECT_TRUE(log.samples.empty());
  // The same plane without the catcher blocks them.
  plane->shadow_catcher = 0;
  newFrame();
  records.handler.evaluate(plane, &access);
  EXPECT_EQ(log.samples.size(), 1u);
}

TEST_F(ShadowCatcher, ReflectsGeometryButNotTheBackdrop) {
  light(0, {1, {1, 1, 1}});
  set(plane->Kr, 0.5);
  const LWVolumeSample object = evaluateOne();
  EXPECT_EQ(traces, 1);
  EXPECT_NEAR(object.color[0], 0.5, 1e-12) << "half the white object";
  EXPECT_EQ(object.opacity[0], 0.0) << "the reflection adds no coverage";
  traceDistance = -1;
  const LWVolumeSample sky = evaluateOne();
  EXPECT_EQ(sky.color[0], 0.0);
  // The plain plane reflects whatever its rays see.
  plane->shadow_catcher = 0;
  newFrame();
  EXPECT_GT(evaluateOne().color[0], 0.5);
}

}  // namespace
}  // namespace horizel
