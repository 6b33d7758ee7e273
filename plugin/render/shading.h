// Shading of a hit on the plane: bump, the ten surface channels, direct light, luminosity,
// ambient or radiosity light, caustics, reflection and refraction.
#pragma once

#include <optional>

#include "base/vector3d.h"
#include "lwsdk.h"
#include "render/plane_hit.h"

namespace horizel {

class SurfaceChannel;

struct SurfaceShade {
  Vector3d shadedColor;    // colour at the hit, reflection and refraction included, no fog
  Vector3d surfaceColor;   // the "Color" channel at the hit (the projected ground's colour)
  double transparency;     // first component of "Transparency", limited to 0..1
  double colorFilter;      // first component of "ColorFilter"
  double refractionIndex;  // first component of "RefractionIndex"
  Vector3d reflection;     // what the reflection adds to shadedColor (a part of it)
  // The density of the shadow the scene casts at the hit, when the shading found it (a
  // catcher and the projected ground always, any other plane when asked to); below 0 when
  // it did not.
  double shadowDensity = -1;
  // What the surface lets through of what lies behind it, channel by channel, where that is
  // not `transparency` (a catcher of indirect light, which may let more through than comes:
  // the light an object bounces onto the ground); empty otherwise.
  std::optional<Vector3d> transmission = std::nullopt;
  // For the catcher pass: what the ground's light becomes with the objects, as a factor on
  // the photographed ground, channel by channel (1 where nothing changes it).
  Vector3d catcherRatio{1, 1, 1};
};

// Secondary rays start this far off the plane, on the side they are meant for.
inline constexpr double kSurfaceOffset = 0.00001;

// A channel's value at the shading point at the current time; zero for a missing channel.
Vector3d channelValue(const SurfaceChannel *channel, LWMicropol &mp);

// The hit's normal bent by the plane's bump channel at the hit's shading record, unit length
// (zero stays zero); also written into hit.mp.wNorm, where the other channels' textures see
// it.
Vector3d bumpedNormal(PlaneHit &hit);

// The untinted colour reflected at the hit about the bumped normal Nb, blurred by the plane's
// reflection blur. With `geometryOnly`, rays that meet no geometry count as black.
Vector3d traceReflection(const PlaneHit &hit, const Vector3d &Nb, bool geometryOnly);

// Shades the hit, whose shading record is filled; writes the bumped normal into hit.mp.wNorm.
// A shadow ray's hit traces no refraction. With `findShadowDensity`, also finds the density
// of the shadow at the hit from the light the shading gathers, as a catcher would from its
// own (the environment's share at the point radiosity is gathered at, just off the plane),
// without asking for more light. Allocates nothing.
SurfaceShade shadeSurface(PlaneHit &hit, bool findShadowDensity = false);

}  // namespace horizel
