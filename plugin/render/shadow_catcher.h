// The shadow catcher: a plane that shows only the shadows falling on it, and the objects it
// reflects, so that rendered objects can stand on a photograph of the ground.
#pragma once

#include <optional>

#include "base/vector3d.h"
#include "lwsdk.h"
#include "render/shading.h"

namespace horizel {

struct CaughtShadow {
  double density = 0.0;  // 0 where fully lit or unlit, 1 in full shadow
  Vector3d color;        // the lights' shadow colours, weighted by the light each one lost
  // With the host's indirect light bouncing ("Horizel Ground Light 1" with bounces): the
  // light with the objects ÷ the light without them, channel by channel, the lights' direct
  // light and the indirect light (which the objects may add to) from the same samples; 1
  // where nothing lights the point. Empty otherwise.
  std::optional<Vector3d> ratio;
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
// refraction index 1, so that the host lets 1 − density of what lies behind through. With
// the indirect light bouncing, it lets through the ratio of the light with the objects to
// that without, channel by channel, instead (which may be more than 1).
//
// A radiosity ray (HZVEF_RADIOSITY) sees the ground as photographed instead: the host's
// plate where the hit appears in the camera, times that ratio (1 − density without bounces),
// opaque; a catcher without a plate shades as a plain plane for it.
SurfaceShade shadeCatcher(PlaneHit &hit);

// What a ground standing for a photographed one reflects at the hit, about the bumped normal
// Nb: the geometry only (rays that miss it count as black), times Kr and tinted by the colour
// highlights; black when Kr is 0 or the host traces no reflections. The photograph already
// shows what the real ground reflects of the world around it.
Vector3d geometryReflection(PlaneHit &hit, const Vector3d &Nb);

}  // namespace horizel
