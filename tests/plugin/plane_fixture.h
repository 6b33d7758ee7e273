// A plane instance on a real host, with the test's own ray functions in the access record:
// `illuminate` answers per light from a table, `rayTrace` records its rays and answers a
// fixed colour, `addSample` records the samples.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/vector3d.h"
#include "gradient/shading_point.h"
#include "host/host.h"
#include "host/services/info/scene_info_service.h"
#include "plane/plane_instance.h"
#include "render/plane_hit.h"
#include "test_support.h"

namespace horizel::test {

struct RayRecord {
  Vector3d origin, direction;
};

struct AccessLog {
  // illuminate: a real light answers `lightColor` from straight above (r = lightResult);
  // the pseudo-lights answer `radiosity` / `caustics` when their flags are set.
  int lightResult = 1;
  Vector3d lightColor{1, 1, 1};
  bool radiosityAnswers = false, causticsAnswers = false;
  Vector3d radiosity, caustics;
  std::vector<Vector3d> radiosityNormals;  // the direction argument of radiosity calls
  Vector3d traceColor{0, 0, 0};
  std::vector<RayRecord> traces;
  std::vector<LWVolumeSample> samples;
};

inline AccessLog *accessLog = nullptr;

inline int logIlluminate(LWItemID light, const LWDVector, LWDVector dir, LWDVector color) {
  AccessLog &log = *accessLog;
  if (light == LWITEM_RADIOSITY) {
    log.radiosityNormals.push_back(Vector3d::from(dir));
    if (log.radiosityAnswers) log.radiosity.store(color);
    return log.radiosityAnswers;
  }
  if (light == LWITEM_CAUSTICS) {
    if (log.causticsAnswers) log.caustics.store(color);
    return log.causticsAnswers;
  }
  dir[0] = 0;
  dir[1] = -1;
  dir[2] = 0;
  log.lightColor.store(color);
  return log.lightResult;
}

inline double logTrace(const LWDVector position, const LWDVector direction, LWDVector color) {
  accessLog->traces.push_back({Vector3d::from(position), Vector3d::from(direction)});
  accessLog->traceColor.store(color);
  return 1.0;
}

inline void logSample(void *, LWVolumeSample *sample) {
  accessLog->samples.push_back(*sample);
}

class PlaneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    accessLog = &log;
    ASSERT_EQ(activateHandler(records), AFUNC_OK);
    LWError error = nullptr;
    plane = static_cast<PlaneInstance *>(records.inst.create(nullptr, nullptr, &error));
    ASSERT_NE(plane, nullptr);
    vp = host.services().lookupAs<const LWVParmFuncs>(LWVPARMFUNCS_GLOBAL);
    access.farClip = 1e30;
    access.illuminate = logIlluminate;
    access.rayTrace = logTrace;
    access.addSample = logSample;
    cameraRay({0, 10, 0}, {0, -2, 0});
  }
  void TearDown() override {
    if (plane) records.inst.destroy(plane);
    accessLog = nullptr;
  }
  void cameraRay(Vector3d o, Vector3d dir) {
    o.store(access.o);
    dir.store(access.dir);
    access.source = host::cameraId(0);
  }
  // A frame at time 0 begins, as before the host's rays of a frame: the plane's settings
  // changed since take effect for its hits.
  void newFrame() { ASSERT_EQ(records.rend.newTime(plane, 0, 0.0), nullptr); }
  // The fixture's ray meeting the plane at P (normal N facing the ray, unit direction D),
  // with its shading record filled as the evaluation fills it.
  PlaneHit hitAt(Vector3d P, Vector3d N, Vector3d D, bool shadowRay = false) {
    PlaneHit hit(*plane, access, Crossing{}, D, P, N, shadowRay);
    fillShadingPoint(hit.mp, access, P, N);
    return hit;
  }
  void set(SurfaceChannel *channel, double value) {
    const double v[3] = {value, value, value};
    vp->setVal(channel->parameter(), v);
  }
  void setColor(double r, double g, double b) {
    const double v[3] = {r, g, b};
    vp->setVal(plane->color->parameter(), v);
  }
  // A white point light straight above the origin, without shadows.
  void addLight() {
    host::Light light;
    light.xf.position = host::Vec3{0, 4, 0};
    light.shadowType = LWLSHAD_OFF;
    host.scene().lights.push_back(light);
    fillGlobalItemCacheNow();
  }
  void fillGlobalItemCacheNow();
  // Scene render settings changed after activation reach the module's record this way.
  void syncScene() { host::syncSceneRecords(host); }

  host::Host host;
  HandlerRecords records;
  AccessLog log;
  LWVolumeAccess access{};
  PlaneInstance *plane = nullptr;
  const LWVParmFuncs *vp = nullptr;
};

}  // namespace horizel::test
