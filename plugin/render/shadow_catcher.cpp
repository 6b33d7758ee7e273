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
  const HzGroundLightFuncs *groundLight = hostServices.groundLight;
  const bool bounces = groundLight && groundLight->bounces > 0;
  const double Pa[3] = {P.x, P.y, P.z};
  ShadowTally tally;
  Vector3d lostTint, with, without;
  for (LWItemID light = items->first(LWI_LIGHT, nullptr); light; light = items->next(light)) {
    // Only diffuse light shows a shadow on the ground.
    if (lights->flags(light) & LWLFL_NO_DIFFUSE) continue;
    double dir[3] = {0, 0, 0}, rgb[3] = {0, 0, 0};
    const int r = access.illuminate(light, Pa, dir, rgb);
    const bool casts = lights->shadowType(light) != 0;
    // Channel by channel only for the indirect light's ratio.
    Vector3d unshadowedColor;
    const auto share =
        diffuseShare(light, casts, P, Nb, r, Vector3d::from(dir), Vector3d::from(rgb), nullptr,
                     bounces ? &unshadowedColor : nullptr);
    if (!share) continue;
    tally.add(*share);
    if (bounces) {
      with += share->cosine * (r != 0 ? Vector3d::from(rgb) : Vector3d{});
      without += share->cosine * unshadowedColor;
    }
    double sc[3] = {0, 0, 0};
    lights->shadowColor(light, currentTime, sc);
    lostTint += (share->cosine * (share->unshadowed - share->shadowed)) * Vector3d::from(sc);
  }
  const double n[3] = {Nb.x, Nb.y, Nb.z};
  double occluded[3] = {0, 0, 0}, unoccluded[3] = {0, 0, 0};
  if (bounces) {
    // The indirect light, which the objects block and also add to (what they bounce).
    if (groundLight->irradiance(Pa, n, occluded, unoccluded)) {
      tally.addEnvironment(occluded, unoccluded);
      with += Vector3d::from(occluded);
      without += Vector3d::from(unoccluded);
    }
    auto ratioOf = [](double lit, double unblocked) {
      return unblocked > 0 ? lit / unblocked : 1.0;
    };
    out.ratio = Vector3d{ratioOf(with.x, without.x), ratioOf(with.y, without.y),
                         ratioOf(with.z, without.z)};
  } else if (const HzEnvironmentFuncs *environment = hostServices.environment) {
    // The environment's light, as radiosity gives it: what the geometry blocks of it is lost
    // to a black shadow.
    if (environment->irradiance(Pa, n, occluded, unoccluded))
      tally.addEnvironment(occluded, unoccluded);
  }
  out.density = tally.density();
  if (out.density > 0) out.color = (1.0 / tally.withoutShadows) * lostTint;
  return out;
}

namespace {

// What a radiosity ray sees of a catcher: the ground as photographed where the camera sees
// the hit, lit as the objects leave it; the catcher's own surface without a plate.
SurfaceShade photographedGround(PlaneHit &hit) {
  const HzGroundLightFuncs *groundLight = hostServices.groundLight;
  double plate[3] = {0, 0, 0};
  const double Pa[3] = {hit.P.x, hit.P.y, hit.P.z};
  if (!groundLight || !groundLight->plate(Pa, plate)) return shadeSurface(hit);
  const Vector3d Nb = bumpedNormal(hit);
  const CaughtShadow shadow = catchShadow(hit, Nb);
  const double lit = 1.0 - shadow.density;
  const Vector3d ratio = shadow.ratio ? *shadow.ratio : Vector3d{lit, lit, lit};
  const Vector3d ground = mul(Vector3d::from(plate), ratio);
  return {ground, Vector3d::from(plate), 0.0, 0.0, 1.0, Vector3d{}, shadow.density};
}

}  // namespace

SurfaceShade shadeCatcher(PlaneHit &hit) {
  if (hit.access.flags & HZVEF_RADIOSITY) return photographedGround(hit);
  // 1. Bump, which the shadow's light and the reflection see.
  const Vector3d Nb = bumpedNormal(hit);
  // 2. The shadow.
  const CaughtShadow shadow = catchShadow(hit, Nb);
  // 3. Reflection of geometry only.
  const Vector3d reflected = geometryReflection(hit, Nb);
  SurfaceShade shade{shadow.color + reflected,
                     channelValue(hit.plane.color, hit.mp),
                     1.0 - shadow.density,
                     0.0,
                     1.0,
                     reflected,
                     shadow.density};
  const double lit = 1.0 - shadow.density;
  shade.catcherRatio = {lit, lit, lit};
  if (shadow.ratio) {
    // 4. The indirect light caught: what lies behind (the plate) times the ratio.
    shade.transmission = *shadow.ratio;
    shade.catcherRatio = *shadow.ratio;
    shade.transparency = channelAverage(*shadow.ratio);
  }
  return shade;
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
