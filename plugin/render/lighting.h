// Direct light at a point of the plane, with shadow colours, distance falloff, spotlight
// cones and projection images. Light positions and axes come from the global item
// parameter cache, never from the host, on the per-ray path.
#pragma once

#include <optional>

#include "base/host_services.h"
#include "base/vector3d.h"
#include "lwsdk.h"

namespace horizel {

struct DirectLight {
  Vector3d diffuse;   // Ld: sum over the lights of (cosine to the normal) x colour
  Vector3d specular;  // Ls: sum over the lights of (half-vector cosine)^e x colour
};

// Whether the scene's lights can be walked (item info), read (light info) and sampled
// (illuminate) at a hit: without all three no light is gathered and no shadow found.
inline bool lightsCanBeWalked(const LWVolumeAccess &access) {
  return hostServices.itemInfo && hostServices.lightInfo && access.illuminate;
}

// A colour's channel average, as shadow densities weigh light.
inline double channelAverage(const Vector3d &c) {
  return (c.x + c.y + c.z) * (1.0 / 3.0);
}

// One light's diffuse light at a point, for a ShadowTally: the channel averages of the
// host's sample (shadows applied) and of the light without its shadows, and the cosine
// they are weighted by.
struct DiffuseShare {
  double cosine = 0.0;  // of the light's direction to the bumped normal, above 0
  double shadowed = 0.0, unshadowed = 0.0;
};

// The diffuse light at a point with shadows and as it would be without, summed over what
// lights it (each light's channel average times its cosine, and the environment's light),
// from which the share that shadows take is found.
struct ShadowTally {
  double withShadows = 0.0, withoutShadows = 0.0;

  void add(const DiffuseShare &light) {
    withShadows += light.cosine * light.shadowed;
    withoutShadows += light.cosine * light.unshadowed;
  }
  // The environment's light with the geometry in the way and without.
  void addEnvironment(const double occluded[3], const double unoccluded[3]) {
    withShadows += channelAverage(Vector3d::from(occluded));
    withoutShadows += channelAverage(Vector3d::from(unoccluded));
  }
  // 1 − with ÷ without: 0 where fully lit or unlit, 1 in full shadow.
  double density() const;
};

// Calls needAA on every spotlight's projection image (render pass init). Does nothing
// without the item-info service.
void prepareProjectionImages();

// Ld and Ls over all scene lights at the point P with bumped normal Nb, view vector V and
// glossiness G. Without the item-info or light-info service no light is gathered. Ls is
// left zero without `withSpecular`, for surfaces whose specular level is zero. With
// `shadows`, also adds each light's diffuse share to it (diffuseShare), from the same samples
// of the host: no more rays.
DirectLight gatherDirectLight(const LWVolumeAccess &access, const Vector3d &P, const Vector3d &Nb,
                              const Vector3d &V, double G, bool withSpecular = true,
                              ShadowTally *shadows = nullptr);

struct UnshadowedLight {
  Vector3d direction;  // from the light towards P, not normalised (forward axis if distant)
  Vector3d color;
};

// The light's own evaluation at P without shadows: colour x falloff x cone or projection.
UnshadowedLight evaluateLightUnshadowed(LWItemID light, const Vector3d &P);

// The share at P with bumped normal Nb of a light whose diffuse light counts, from the host's
// sample (illuminate's result r, direction and colour); empty when it adds nothing. A light
// that casts shadows is evaluated without them (`evaluated`, when the caller has done so
// already), linear and area lights as their centre lights, and its direction taken from
// there; `unshadowedColor`, when given, receives that light before its channels are
// averaged. Allocates nothing. Inline: it runs for every light at every hit of a catcher, and
// at every camera hit of any plane whose render writes the shadow pass.
inline std::optional<DiffuseShare> diffuseShare(LWItemID light, bool castsShadows,
                                                const Vector3d &P, const Vector3d &Nb, int r,
                                                const Vector3d &sampleDirection,
                                                const Vector3d &sampleColor,
                                                const UnshadowedLight *evaluated = nullptr,
                                                Vector3d *unshadowedColor = nullptr) {
  const double shadowed = r != 0 ? channelAverage(sampleColor) : 0.0;
  double unshadowed = shadowed;
  Vector3d L = sampleDirection;
  if (unshadowedColor) *unshadowedColor = r != 0 ? sampleColor : Vector3d{};
  if (castsShadows) {
    const UnshadowedLight U = evaluated ? *evaluated : evaluateLightUnshadowed(light, P);
    unshadowed = channelAverage(U.color);
    if (unshadowedColor) *unshadowedColor = U.color;
    L = U.direction;
  } else if (r == 0) {
    return {};
  }
  L.normalize();
  const double d = dot(-L, Nb);
  if (!(d > 0)) return {};
  return DiffuseShare{d, shadowed, unshadowed};
}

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
