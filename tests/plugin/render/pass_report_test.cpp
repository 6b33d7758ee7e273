#include "render/pass_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "plane_fixture.h"

namespace horizel {
namespace {

using host::Vec3;

// What the service received: the ray each report named and the report.
struct Received {
  void *ray;
  HzPassSample sample;
};
std::vector<Received> received;
void keepReport(void *ray, const HzPassSample *sample) {
  received.push_back({ray, *sample});
}

// The host's light with shadows applied: 0.4 of the light arrives, a shadow density of 0.6.
int dimmedIlluminate(LWItemID light, const LWDVector P, LWDVector dir, LWDVector color) {
  if (host::itemRefOf(light).type != LWI_LIGHT) return 0;
  dir[0] = P[0];
  dir[1] = P[1] - 4.0;
  dir[2] = P[2];
  color[0] = color[1] = color[2] = 0.4;
  return 1;
}

// A reflection ray that meets geometry 3 away and sees white.
double whiteTrace(const LWDVector, const LWDVector, LWDVector color) {
  color[0] = color[1] = color[2] = 1.0;
  return 3.0;
}

class PassReport : public test::PlaneFixture {
 protected:
  void SetUp() override {
    test::PlaneFixture::SetUp();
    received.clear();
    received.reserve(8);
    access.illuminate = dimmedIlluminate;
    access.rayTrace = whiteTrace;
    access.flags = LWVEF_CAMERA;
    access.ray = &access;  // any pointer the host would recognise its ray by
    host::Light l;
    l.xf.position = Vec3{0, 4, 0};
    l.shadowType = LWLSHAD_RAYTRACE;
    host.scene().lights.push_back(l);
    fillGlobalItemCacheNow();
    host.services().add(HZPASSES_GLOBAL, &funcs);
    hostServices.passes = askPassesService();
    setColor(0.2, 0.4, 0.6);
    set(plane->Kr, 0.5);
    // 10 down along a 3-4-5 slope: the hit (7.5, 0, 0) at 12.5.
    cameraRay({0, 10, 0}, {3, -4, 0});
  }
  void TearDown() override {
    hostServices.passes = nullptr;
    test::PlaneFixture::TearDown();
  }
  void run() { records.handler.evaluate(plane, &access); }

  HzPassesFuncs funcs{HZPASS_DEPTH | HZPASS_SHADOW | HZPASS_REFLECTION, keepReport};
};

TEST_F(PassReport, CameraHitReportsWhatThePlaneShowsThere) {
  host.scene().fog.type = LWFOG_LINEAR;
  host.scene().fog.minDistance = 0.0;
  host.scene().fog.maxDistance = 100.0;
  syncScene();
  ASSERT_EQ(records.rend.newTime(plane, 0, 0.0), nullptr);  // the frame's fog
  struct Case {
    const char *what;
    int catcher, fogFlag;
    double fadeStart, fadeEnd;
    double fade, keptByFog;  // at the hit, 12.5 away
  };
  // Fade at 12.5 between 5 and 15: 1 − s²(3 − 2s) with s = 0.75. Fog 12.5 / 100.
  const double fade = 1 - 0.5625 * 1.5;
  const Case cases[] = {
      {"a solid plane", 0, 0, 0, 0, 1.0, 1.0},
      {"a catcher", 1, 0, 0, 0, 1.0, 1.0},
      {"a solid plane in fog, fading", 0, 1, 5, 15, fade, 0.875},
      {"a catcher in fog, fading", 1, 1, 5, 15, fade, 0.875},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    plane->shadow_catcher = c.catcher;
    plane->fog_flag = c.fogFlag;
    plane->fog_scale = 1.0;
    plane->fade_start = c.fadeStart;
    plane->fade_end = c.fadeEnd;
    newFrame();
    received.clear();
    log.samples.clear();
    run();
    ASSERT_EQ(received.size(), 1u);
    const HzPassSample &s = received[0].sample;
    EXPECT_EQ(received[0].ray, access.ray);
    EXPECT_DOUBLE_EQ(s.distance, 12.5);
    EXPECT_NEAR(s.position[0], 7.5, 1e-12);
    EXPECT_NEAR(s.position[1], 0.0, 1e-12);
    EXPECT_EQ(s.position[2], 0.0);
    EXPECT_EQ(s.normal[1], 1.0);
    EXPECT_NEAR(s.albedo[1], 0.4 * c.fade, 1e-12);
    EXPECT_NEAR(s.shadow, 0.6 * c.fade, 1e-12);
    EXPECT_NEAR(s.reflection[2], 0.5 * c.keptByFog * c.fade, 1e-12);
    EXPECT_NEAR(s.coverage, c.fade, 1e-12);
    // A catcher lets through what its shadow leaves: the light it stops is the shadow pass.
    ASSERT_EQ(log.samples.size(), 1u);
    if (c.catcher) {
      EXPECT_NEAR(1 - std::exp(-log.samples[0].opacity[0]), s.shadow, 1e-12);
    }
  }
  // Seen from below, the normal faces down.
  received.clear();
  cameraRay({0, -10, 0}, {0, 1, 0});
  run();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].sample.normal[1], -1.0);
  host.scene().fog.type = LWFOG_NONE;
  syncScene();
}

TEST_F(PassReport, OnlyCameraRaysAreReportedAndOnlyToAServiceThatWantsPasses) {
  for (const unsigned flags : {unsigned(LWVEF_REFLECTION), unsigned(LWVEF_REFRACTION)}) {
    access.flags = flags;
    run();
  }
  EXPECT_TRUE(received.empty()) << "secondary rays";
  access.flags = LWVEF_CAMERA;
  funcs.wanted = 0;
  hostServices.passes = askPassesService();
  EXPECT_EQ(hostServices.passes, nullptr) << "a service that wants no pass";
  host.services().withhold(HZPASSES_GLOBAL);
  funcs.wanted = HZPASS_SHADOW;
  hostServices.passes = askPassesService();
  EXPECT_EQ(hostServices.passes, nullptr) << "a host without the service";
  run();
  EXPECT_TRUE(received.empty());
  host.services().restore(HZPASSES_GLOBAL);
  hostServices.passes = askPassesService();
  ASSERT_NE(hostServices.passes, nullptr);
  // The report, shadow included, allocates nothing.
  log.samples.reserve(8);
  log.traces.reserve(64);
  log.radiosityNormals.reserve(8);
  plane->shadow_catcher = 0;
  run();  // warm up
  long count = -1;
  {
    test::AllocationCounter counter;
    run();
    count = counter.count();
  }
  EXPECT_EQ(count, 0);
  EXPECT_EQ(received.size(), 2u);
}

}  // namespace
}  // namespace horizel
