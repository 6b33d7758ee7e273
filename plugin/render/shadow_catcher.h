// The shadow catcher: a plane that shows only the shadows falling on it, and the objects it
// reflects, so that rendered objects can stand on a photograph of the ground.
#pragma once

#include "base/vector3d.h"
#include "lwsdk.h"
#include "render/shading.h"

namespace horizel {

struct CaughtShadow {
  double density = 0.0;  // 0 where fully lit or unlit, 1 in full shadow
  Vector3d color;        // the lights' shadow colours, weighted by the light each one lost
};

// The shadow at the hit with bumped normal Nb: density = 1 − (diffuse light with shadows ÷ the
// same without), each summed over the lights and averaged over the channels. The light
// with shadows is the host's sample, before any shadow colour is added; without shadows,
// the light's own evaluation for lights that cast shadows. The environment's light, when
// the host offers "Horizel Environment 1", counts with and without the geometry in the way
// (a black shadow). Allocates nothing.
CaughtShadow catchShadow(const PlaneHit &hit, const Vector3d &Nb);

// Shades a hit on a catcher: shadow colour × density plus the reflection of geometry
// (Kr, tinted by the colour highlights), transparency 1 − density, colour filter 0 and
// refraction index 1, so that the host lets 1 − density of what lies behind through.
SurfaceShade shadeCatcher(PlaneHit &hit);

// What a ground standing for a photographed one reflects at the hit, about the bumped normal
// Nb: the geometry only (rays that miss it count as black), times Kr and tinted by the colour
// highlights; black when Kr is 0 or the host traces no reflections. The photograph already
// shows what the real ground reflects of the world around it.
Vector3d geometryReflection(PlaneHit &hit, const Vector3d &Nb);

}  // namespace horizel
