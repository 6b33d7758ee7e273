// Render passes of the plane: at a camera ray's hit, what the plane shows there (depth,
// normal, position, albedo, shadow, reflection, coverage) is reported to the host through
// "Horizel Passes 1", when the host offers it for this render.
#pragma once

#include "base/vector3d.h"
#include "hzpasses.h"
#include "lwsdk.h"
#include "plane/plane_instance.h"
#include "render/evaluate.h"
#include "render/shading.h"

namespace horizel {

// "Horizel Passes 1"; null when the host does not offer it (a render without passes).
// Looked up by every render before its first frame and cleared at its end; read by render
// threads.
extern const HzPassesFuncs *passesService;
void lookupPassesService();

// Reads what the reports need of the frame at currentTime (the scene's fog), before the
// frame's rays are traced; a report reads it instead of asking the host at every hit.
void preparePassFrame();

// Whether the render writes the shadow pass; only while passesService is set.
inline bool wantsShadowPass() {
  return (passesService->wanted & HZPASS_SHADOW) != 0;
}

// Reports the camera ray's hit at `at` (point P, normal N facing the ray), shaded as `shade`
// and faded by `fade` at the horizon. The colour-like values are what the plane adds to the
// ray's colour: fog and fade taken into account. The shadow density is the one the shading
// found (asked for when wantsShadowPass()). Allocates nothing.
void reportPlanePasses(const PlaneInstance &plane, const LWVolumeAccess &access, const Crossing &at,
                       const Vector3d &P, const Vector3d &N, const SurfaceShade &shade,
                       double fade);

}  // namespace horizel
