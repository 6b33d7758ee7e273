// Reflection and refraction rays leaving the plane: one sharp ray, or a jittered n x n grid
// of nearby directions averaged.
#pragma once

#include <cstdint>

#include "base/vector3d.h"
#include "lwsdk.h"

namespace horizel {

// Colour seen along d from Q. blur exactly 0 traces d once; otherwise n x n jittered
// directions within +-blur/4 of d are traced, those below the hemisphere of Nh skipped,
// and the traced colours averaged (black when none was traced). With `geometryOnly`, a
// traced ray that meets no geometry counts as black.
Vector3d traceGlossy(const LWVolumeAccess &access, const Vector3d &Q, const Vector3d &d,
                     const Vector3d &Nh, double blur, int n, bool geometryOnly = false);

// The calling thread's generator: state = state * 214013 + 2531011, bits 16..30 returned
// (0..32767). Each thread starts from state 1.
int glossyRandom();
// The calling thread's generator state, and setting it (for repeatable tests).
uint32_t glossyRandomState();
void setGlossyRandomState(uint32_t state);

}  // namespace horizel
