#include "render/evaluate.h"

#include <algorithm>
#include <cmath>

#include "base/host_services.h"
#include "gradient/shading_point.h"
#include "render/frame_time.h"
#include "render/ground_projection.h"
#include "render/horizon_fade.h"
#include "render/pass_report.h"
#include "render/shading.h"
#include "render/shadow_catcher.h"

namespace horizel {

namespace {

constexpr double kMinTransparency = 0.001;
constexpr double kMinCosine = 1e-16;
constexpr double kPi = 3.14159265358979323846;

// 11. Shades the hit as the frame's mode says; for the shadow pass, with the density of the
// shadow on it.
SurfaceShade shadeHit(PlaneHit &hit, bool reportsPasses) {
  switch (hit.shadowRay ? ShadingMode::Surface : hit.plane.shadingMode) {
    case ShadingMode::ProjectedGround:
      return shadeProjectedGround(hit);
    case ShadingMode::Catcher:
      return shadeCatcher(hit);
    case ShadingMode::Surface:
      break;
  }
  return shadeSurface(hit, reportsPasses && wantsShadowPass());
}

}  // namespace

ShadingMode shadingModeFor(const PlaneInstance &plane) {
  if (projectsGround(plane)) return ShadingMode::ProjectedGround;
  return plane.shadow_catcher ? ShadingMode::Catcher : ShadingMode::Surface;
}

double shadePlaneHit(const PlaneInstance &plane, const LWVolumeAccess &access, const Crossing &at) {
  const double t = at.t, dist = at.dist;
  const Vector3d O = Vector3d::from(access.o);
  // A ray that meets the plane rises or falls, so its direction has a length.
  const Vector3d D = Vector3d::from(access.dir) / at.len;

  // Beyond the horizon fade a camera ray sees nothing of the plane: nothing to shade.
  const double fade = (access.flags & LWVEF_CAMERA) ? horizonFade(plane, t) : 1.0;
  if (fade == 0.0) return 1.0;

  // 10. Shadow rays come from lights; a shadow catcher casts no shadow of its own.
  const LWItemInfo *items = hostServices.itemInfo;
  const bool shadowRay = items && items->type && items->type(access.source) == LWI_LIGHT;
  if (shadowRay && plane.shadow_catcher) return 1.0;

  // 6, 7. Hit point and the normal facing the ray.
  const Vector3d P = O + t * D;
  Vector3d N{0, 1, 0};
  if (dot(N, D) > 0) N = {0, -1, 0};

  PlaneHit hit(plane, access, at, D, P, N, shadowRay);

  // 8, 9. Shading record and texture spot size.
  fillShadingPoint(hit.mp, access, P, N);
  const double Pa[3] = {P.x, P.y, P.z};
  hit.mp.spotSize = textureSpotSize(plane, access, Pa, dot(-D, N));

  // 11. Shade the hit.
  const bool reportsPasses = hostServices.passes && (access.flags & LWVEF_CAMERA);
  const SurfaceShade shade = shadeHit(hit, reportsPasses);

  // 12. Opacity.
  LWVolumeSample sample;
  const double C[3] = {shade.surfaceColor.x, shade.surfaceColor.y, shade.surfaceColor.z};
  if (shadowRay) {
    if (plane.cast_shadow)
      transmissionOpacity(shade.transparency, shade.colorFilter, C, sample.opacity);
    else
      sample.opacity[0] = sample.opacity[1] = sample.opacity[2] = 0.0;
  } else if (shade.transmission) {
    // Channel by channel, and more than what comes where the ground gains light.
    for (int i = 0; i < 3; ++i) {
      const double passed = (*shade.transmission)[i];
      sample.opacity[i] = passed > 0 ? std::min(std::log(1 / passed), kOpaque) : kOpaque;
    }
  } else if (shade.refractionIndex == 1.0) {
    transmissionOpacity(shade.transparency, shade.colorFilter, C, sample.opacity);
  } else {
    sample.opacity[0] = sample.opacity[1] = sample.opacity[2] = kOpaque;
  }

  // 13. Scene fog, measured at the hit distance t.
  Vector3d R = shade.shadedColor;
  const LWFogInfo *fog = hostServices.fogInfo;
  if (plane.fog_flag && fog && fog->type != LWFOG_NONE) {
    const double minD = fog->minDist(currentTime) * plane.fog_scale;
    const double maxD = fog->maxDist(currentTime) * plane.fog_scale;
    const double minA = fog->minAmt(currentTime);
    const double maxA = fog->maxAmt(currentTime);
    double fc[3] = {0, 0, 0};
    fog->color(currentTime, fc);
    const double f = fogAmount(fog->type, t, minD, maxD, minA, maxA);
    const Vector3d FC = Vector3d::from(fc);
    if (shade.refractionIndex == 1.0)
      R = (1 - f) * R + (1 - shade.transparency) * f * FC;
    else
      R = (1 - f) * R + f * FC;
  }

  // 14. The sample.
  sample.dist = dist;
  sample.stride = kStride;
  R.store(sample.color);
  if (fade < 1.0) fadeSample(fade, sample);
  if (access.addSample) access.addSample(access.ray, &sample);
  if (reportsPasses) reportPlanePasses(hit, shade, fade);
  return 1.0;
}

double textureSpotSize(const PlaneInstance &plane, const LWVolumeAccess &access, const double *P,
                       double cosineVN) {
  const double len = length(Vector3d::from(access.o) - Vector3d::from(P));
  double spot;
  if (plane.enhance_aa) {
    // Grows towards grazing incidence, with the cosine never taken below 1e-16.
    double c = std::fabs(cosineVN);
    if (!(c > kMinCosine)) c = kMinCosine;
    spot = 0.5 * len * access.frustum / c;
  } else {
    spot = len * access.frustum;
  }
  // A host reporting no samples per pixel is taken as one sample.
  if (hostServices.sceneInfo && hostServices.sceneInfo->maxSamplesPerPixel > 0)
    spot /= std::sqrt(static_cast<double>(hostServices.sceneInfo->maxSamplesPerPixel));
  return spot;
}

void transmissionOpacity(double T, double F, const double C[3], double opacity[3]) {
  if (T < kMinTransparency) {
    opacity[0] = opacity[1] = opacity[2] = kOpaque;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const double passed = T * ((1 - F) + F * C[i]);
    // Nothing (or less than nothing) passes: block the channel with a finite depth.
    opacity[i] = passed > 0 ? std::log(1 / passed) : kOpaque;
    if (opacity[i] > kOpaque) opacity[i] = kOpaque;
  }
}

double fogAmount(int type, double t, double minD, double maxD, double minA, double maxA) {
  if (t < minD) return minA;
  if (t > maxD) return maxA;
  // Equal distances make the fog a step at that distance.
  if (!(maxD > minD)) return maxA;
  double a = (t - minD) / (maxD - minD);
  if (type == LWFOG_NONLINEAR1)
    a = a * (2 - a);
  else if (type == LWFOG_NONLINEAR2)
    a = std::sqrt(std::sin(a * kPi / 2));
  return minA + a * (maxA - minA);
}

}  // namespace horizel
