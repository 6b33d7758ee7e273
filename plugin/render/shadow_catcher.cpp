#include "render/shadow_catcher.h"

#include "base/host_services.h"
#include "plane/plane_instance.h"
#include "render/frame_time.h"
#include "render/lighting.h"

namespace horizel {

CaughtShadow catchShadow(const PlaneHit &hit, const Vector3d &Nb) {
  const LWVolumeAccess &access = hit.access;
  const Vector3d &P = hit.P;
  CaughtShadow out;
  if (!lightsCanBeWalked(access)) return out;
  const LWItemInfo *items = hostServices.itemInfo;
  const LWLightInfo *lights = hostServices.lightInfo;
  const double Pa[3] = {P.x, P.y, P.z};
  ShadowTally tally;
  Vector3d lostTint;
  for (LWItemID light = items->first(LWI_LIGHT, nullptr); light; light = items->next(light)) {
    // Only diffuse light shows a shadow on the ground.
    if (lights->flags(light) & LWLFL_NO_DIFFUSE) continue;
    double dir[3] = {0, 0, 0}, rgb[3] = {0, 0, 0};
    const int r = access.illuminate(light, Pa, dir, rgb);
    const bool casts = lights->shadowType(light) != 0;
    const auto share =
        diffuseShare(light, casts, P, Nb, r, Vector3d::from(dir), Vector3d::from(rgb));
    if (!share) continue;
    tally.add(*share);
    double sc[3] = {0, 0, 0};
    lights->shadowColor(light, currentTime, sc);
    lostTint += (share->cosine * (share->unshadowed - share->shadowed)) * Vector3d::from(sc);
  }
  // The environment's light, as radiosity gives it: what the geometry blocks of it is lost
  // to a black shadow.
  if (const HzEnvironmentFuncs *environment = hostServices.environment) {
    const double n[3] = {Nb.x, Nb.y, Nb.z};
    double occluded[3] = {0, 0, 0}, unoccluded[3] = {0, 0, 0};
    if (environment->irradiance(Pa, n, occluded, unoccluded))
      tally.addEnvironment(occluded, unoccluded);
  }
  out.density = tally.density();
  if (out.density > 0) out.color = (1.0 / tally.withoutShadows) * lostTint;
  return out;
}

SurfaceShade shadeCatcher(PlaneHit &hit) {
  // 1. Bump, which the shadow's light and the reflection see.
  const Vector3d Nb = bumpedNormal(hit);
  // 2. The shadow.
  const CaughtShadow shadow = catchShadow(hit, Nb);
  // 3. Reflection of geometry only.
  const Vector3d reflected = geometryReflection(hit, Nb);
  return {shadow.color + reflected,
          channelValue(hit.plane.color, hit.mp),
          1.0 - shadow.density,
          0.0,
          1.0,
          reflected,
          shadow.density};
}

Vector3d geometryReflection(PlaneHit &hit, const Vector3d &Nb) {
  const PlaneInstance &plane = hit.plane;
  LWMicropol &mp = hit.mp;
  const double Kr = channelValue(plane.Kr, mp).x;
  const int renderOpts = hostServices.sceneInfo ? hostServices.sceneInfo->renderOpts : 0;
  if (!(Kr > 0) || !(renderOpts & LWROPT_REFLECTTRACE)) return {};
  const Vector3d C = channelValue(plane.color, mp);
  const double CH = channelValue(plane.c_spec, mp).x;
  const Vector3d RC = traceReflection(hit, Nb, true);
  const Vector3d tint = CH * C + Vector3d{1 - CH, 1 - CH, 1 - CH};
  return Kr * mul(RC, tint);
}

}  // namespace horizel
