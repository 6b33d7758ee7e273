// The shading point record (LWMicropol) the module fills for a ray hit on the plane, so that
// the host's envelopes, textures and gradient inputs can be evaluated there.
#pragma once

#include "base/vector3d.h"
#include "lwsdk.h"

namespace horizel {

// Resets `mp` with the late set's initMP and fills it for the hit P with normal N of the
// ray in `access`. When the host offers no "LWVParmFuncs 2", the record is cleared to zero
// instead of reset. Allocates nothing, calls the host at most once.
void fillShadingPoint(LWMicropol &mp, const LWVolumeAccess &access, const Vector3d &P,
                      const Vector3d &N);

// The same fill with the reset function given explicitly (null: clear the record).
void fillShadingPoint(const LWVParmFuncs *vparm, LWMicropol &mp, const LWVolumeAccess &access,
                      const Vector3d &P, const Vector3d &N);

// Dominant axis of N: 2 (Z) when |z| beats both others, else 1 (Y) when |y| beats |x|, else
// 0 (X); ties go to the lower axis.
int dominantAxis(const Vector3d &N);

}  // namespace horizel
