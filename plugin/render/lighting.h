// Direct light at a point of the plane, with shadow colours, distance falloff, spotlight
// cones and projection images. Light positions and axes come from the global item
// parameter cache, never from the host, on the per-ray path.
#pragma once

#include "base/vector3d.h"
#include "lwsdk.h"

namespace horizel {

struct DirectLight {
  Vector3d diffuse;   // Ld: sum over the lights of (cosine to the normal) x colour
  Vector3d specular;  // Ls: sum over the lights of (half-vector cosine)^e x colour
};

// Calls needAA on every spotlight's projection image (render pass init). Does nothing
// without the item-info service.
void prepareProjectionImages();

// Ld and Ls over all scene lights at the point P with bumped normal Nb, view vector V and
// glossiness G. Without the item-info or light-info service no light is gathered. Ls is
// left zero without `withSpecular`, for surfaces whose specular level is zero.
DirectLight gatherDirectLight(const LWVolumeAccess &access, const Vector3d &P, const Vector3d &Nb,
                              const Vector3d &V, double G, bool withSpecular = true);

struct UnshadowedLight {
  Vector3d direction;  // from the light towards P, not normalised (forward axis if distant)
  Vector3d color;
};

// The light's own evaluation at P without shadows: colour x falloff x cone or projection.
UnshadowedLight evaluateLightUnshadowed(LWItemID light, const Vector3d &P);

// Projects P through a spotlight's projection; false when P lies outside the lit square
// pyramid, too close to the light, or the cone is too wide to project.
bool spotProjectionCoordinates(LWItemID light, const Vector3d &P, double &u, double &v);

// (p, 1) times the row-major 4x4 matrix m; x, y, z divided by w unless w is exactly 0.
Vector3d projectPoint(const Vector3d &p, const double m[16], double &w);

// The image's averaged colour over one pixel of its larger side, centred on (u, v).
Vector3d sampleProjectionImage(LWImageID image, double u, double v);

// The light-info falloff factor at distance `dist` for range R (code: LWLFALL_*).
double distanceFalloff(int code, double R, double dist);

// The smooth cone factor for cosine s of a spot of half-angle `radius` and soft `edge`.
double coneFactor(double s, double radius, double edge);

}  // namespace horizel
