// Render passes of the plane: at a camera ray's hit, what the plane shows there (depth,
// normal, position, albedo, shadow, reflection, coverage) is reported to the host through
// "Horizel Passes 1", when the host offers it for this render.
#pragma once

#include "base/host_services.h"
#include "base/vector3d.h"
#include "hzpasses.h"
#include "lwsdk.h"
#include "plane/plane_instance.h"
#include "render/plane_hit.h"
#include "render/shading.h"

namespace horizel {

// The reports go to the render's "Horizel Passes 1" (hostServices.passes), which is null for
// a render without passes.

// Reads what the reports need of the frame at currentTime (the scene's fog), before the
// frame's rays are traced; a report reads it instead of asking the host at every hit.
void preparePassFrame();

// Whether the render writes the shadow pass; only while hostServices.passes is set.
inline bool wantsShadowPass() {
  return (hostServices.passes->wanted & HZPASS_SHADOW) != 0;
}

// Reports the camera ray's hit, shaded as `shade` and faded by `fade` at the horizon. The
// colour-like values are what the plane adds to the ray's colour: fog and fade taken into account.
// The shadow density is the one the shading found (asked for when wantsShadowPass()). Allocates
// nothing.
void reportPlanePasses(const PlaneHit &hit, const SurfaceShade &shade, double fade);

}  // namespace horizel
