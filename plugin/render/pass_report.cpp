#include "render/pass_report.h"

#include <algorithm>

#include "base/host_services.h"
#include "render/evaluate.h"
#include "render/frame_time.h"

namespace horizel {

namespace {

// The scene's fog at the frame's time, as evaluate reads it at every hit.
struct FrameFog {
  int type = LWFOG_NONE;
  double minDist = 0, maxDist = 0, minAmount = 0, maxAmount = 0;
};
FrameFog frameFog;  // written before a frame's rays, read by render threads

// The share of the plane's colour that the scene's fog leaves at distance t, as evaluate
// applies it (the fog's own colour is not the plane's).
double keptThroughFog(const PlaneInstance &plane, double t) {
  const FrameFog &fog = frameFog;
  if (!plane.fog_flag || fog.type == LWFOG_NONE) return 1.0;
  const double minD = fog.minDist * plane.fog_scale;
  const double maxD = fog.maxDist * plane.fog_scale;
  return 1.0 - fogAmount(fog.type, t, minD, maxD, fog.minAmount, fog.maxAmount);
}

}  // namespace

void preparePassFrame() {
  frameFog = FrameFog();
  const LWFogInfo *fog = hostServices.fogInfo;
  if (!hostServices.passes || !fog || fog->type == LWFOG_NONE) return;
  frameFog = {fog->type, fog->minDist(currentTime), fog->maxDist(currentTime),
              fog->minAmt(currentTime), fog->maxAmt(currentTime)};
}

void reportPlanePasses(const PlaneHit &hit, const SurfaceShade &shade, double fade) {
  const HzPassesFuncs *passes = hostServices.passes;
  const unsigned wanted = passes->wanted;
  HzPassSample s{};
  s.distance = hit.at.t;
  hit.P.store(s.position);
  hit.N.store(s.normal);
  (fade * shade.surfaceColor).store(s.albedo);
  // The fade scales the light the plane stops.
  if (wanted & HZPASS_SHADOW) s.shadow = fade * std::max(shade.shadowDensity, 0.0);
  if (wanted & HZPASS_REFLECTION)
    (fade * keptThroughFog(hit.plane, hit.at.t) * shade.reflection).store(s.reflection);
  s.coverage = fade;
  // The fade blends the catcher's factor towards 1, as it blends the plane out.
  (Vector3d{1, 1, 1} + fade * (shade.catcherRatio - Vector3d{1, 1, 1})).store(s.catcher);
  passes->report(hit.access.ray, &s);
}

}  // namespace horizel
