// What is known where a ray meets the plane, gathered once by the evaluation and handed as
// one record to the shading, the shadow catcher, the projected ground and the pass report.
#pragma once

#include "base/vector3d.h"
#include "lwsdk.h"

namespace horizel {

struct PlaneInstance;

// Where a ray meets the plane: the distance t along the ray, the sample's distance `dist`
// and the length of the ray's direction as the host gave it.
struct Crossing {
  double t = 0, dist = 0, len = 0;
};

struct PlaneHit {
  // The shading record is left for the evaluation to fill (fillShadingPoint), as every hit
  // fills it whole.
  PlaneHit(const PlaneInstance &plane, const LWVolumeAccess &access, const Crossing &at,
           const Vector3d &D, const Vector3d &P, const Vector3d &N, bool shadowRay)
      : plane(plane), access(access), at(at), D(D), P(P), N(N), shadowRay(shadowRay) {}

  const PlaneInstance &plane;    // the plane met
  const LWVolumeAccess &access;  // the ray, and the host's functions that light and trace
  Crossing at;                   // where along the ray
  Vector3d D;                    // the ray's direction, unit length
  Vector3d P;                    // the hit point
  Vector3d N;                    // the plane's normal, facing the ray
  bool shadowRay;                // the ray comes from a light
  LWMicropol mp;                 // the shading record at P; the bump bends its wNorm
};

}  // namespace horizel
