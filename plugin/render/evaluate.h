// One ray against the plane: intersects it with the plane y = altitude and, on a hit inside
// the clip range, hands the host one sample with the shaded colour, its opacity and fog.
#pragma once

#include "base/vector3d.h"
#include "lwsdk.h"
#include "plane/plane_instance.h"
#include "render/plane_hit.h"

namespace horizel {

// The sample's stride along the ray; the far clip must lie beyond the hit by more than this.
inline constexpr double kStride = 0.00001;

// 1-5. The miss tests, which run for every ray of the render: true when the ray meets the
// plane in front of the far clip, with where in `at`. Kept apart from the shading, so that a
// miss costs a few instructions and none of the shading's register saving.
inline bool meetsPlane(const PlaneInstance &plane, const LWVolumeAccess &access, Crossing &at) {
  // A ray going away from the plane, along it or from on it misses: no root or division for
  // the half of all rays that leave it.
  const double rise = plane.altitude - access.o[1];
  const double dy = access.dir[1];
  if (!((rise > 0 && dy > 0) || (rise < 0 && dy < 0))) return false;
  at.len = length(Vector3d::from(access.dir));
  // Only the direction's vertical part decides a miss; the rest waits for a hit.
  const double Dy = at.len == 0.0 ? 0.0 : dy / at.len;
  at.t = rise / Dy;
  if (!(at.t > 0)) return false;
  at.dist = access.nearClip < at.t ? at.t : access.nearClip;
  return at.dist + kStride < access.farClip;
}

// The rest for a ray that meets the plane at `at`: shades the hit, adds its sample, answers
// 1.0. Never inlined into the caller, whose misses then stay cheap.
[[gnu::noinline]] double shadePlaneHit(const PlaneInstance &plane, const LWVolumeAccess &access,
                                       const Crossing &at);

// How the plane's hits are shaded in the frame about to be rendered: the projected ground
// when the plane projects it (projectsGround), else the catcher when it catches shadows,
// else the surface. Chosen by newTime, after initRender found the render's services. Shadow
// rays ignore it: a catcher's end at once, any other plane's see the surface.
ShadingMode shadingModeFor(const PlaneInstance &plane);

// The whole evaluation of one ray: always 1.0, at most one sample added through `access`.
// Allocates nothing and takes no lock besides the item cache's.
inline double evaluatePlaneRay(const PlaneInstance &plane, const LWVolumeAccess &access) {
  Crossing at;
  if (!meetsPlane(plane, access, at)) return 1.0;
  return shadePlaneHit(plane, access, at);
}

// Texture footprint at the hit P of the ray (unit direction D, normal N facing the ray).
double textureSpotSize(const PlaneInstance &plane, const LWVolumeAccess &access, const double *P,
                       double cosineVN);

// Opacity that blocks a channel completely: exp(-kOpaque) is 0 in double precision's eyes.
inline constexpr double kOpaque = 100000.0;

// Per-channel optical depth of the plane for transparency T, colour filter F and surface
// colour C. A channel that lets nothing through gets kOpaque, never inf or NaN.
void transmissionOpacity(double T, double F, const double C[3], double opacity[3]);

// The fog amount at distance t for fog `type` between distances minD..maxD and amounts
// minA..maxA. Equal distances give the maximum amount from minD on (a step, never NaN).
double fogAmount(int type, double t, double minD, double maxD, double minA, double maxA);

}  // namespace horizel
