#include "gradient/shading_point.h"

#include <cmath>
#include <cstring>

#include "base/host_services.h"

namespace horizel {

int dominantAxis(const Vector3d &N) {
  const Vector3d n = normalized(N);
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (az > ax && az > ay) return 2;
  if (ay > ax) return 1;
  return 0;
}

void fillShadingPoint(LWMicropol &mp, const LWVolumeAccess &access, const Vector3d &P,
                      const Vector3d &N) {
  fillShadingPoint(lookupLateServices().vparmFuncs, mp, access, P, N);
}

void fillShadingPoint(const LWVParmFuncs *vparm, LWMicropol &mp, const LWVolumeAccess &access,
                      const Vector3d &P, const Vector3d &N) {
  // 1. The host's defaults, or an all-zero record when the host cannot reset it.
  if (vparm && vparm->initMP)
    vparm->initMP(&mp);
  else
    std::memset(&mp, 0, sizeof mp);
  // 2. Position, scale, normals and ray direction (as the host gave it).
  for (int i = 0; i < 3; ++i) {
    mp.oPos[i] = mp.wPos[i] = P[i];
    mp.oScl[i] = 1.0;
    mp.gNorm[i] = mp.wNorm[i] = N[i];
    mp.ray[i] = access.dir[i];
  }
  mp.bumpHeight = 0.0;
  mp.spotSize = 0.0;
  // 3. The ray's origin, its distance to the hit and the viewing cosine.
  for (int i = 0; i < 3; ++i) mp.raySource[i] = access.o[i];
  Vector3d S = Vector3d::from(access.o) - P;
  mp.rayLength = length(S);
  S.normalize();
  mp.cosine = std::fabs(dot(S, N));
  // 4. No object space: both transforms are the identity.
  for (int i = 0; i < 9; ++i) mp.oXfrm[i] = mp.wXfrm[i] = (i % 4 == 0) ? 1.0 : 0.0;
  mp.oAxis = mp.wAxis = dominantAxis(N);
  mp.contextFlags = 0;
  mp.illuminate = access.illuminate;
  mp.rayTrace = access.rayTrace;
  mp.rayCast = access.rayCast;
  mp.rayShade = access.rayShade;
  mp.shadingContext = nullptr;
}

}  // namespace horizel
