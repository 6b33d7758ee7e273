// The ground projection: the plane shows the floor of the environment's panorama as the
// camera that took it saw it, so that objects stand on the photographed ground. The panorama
// was taken from a point above the real ground; every ray that meets the plane at P sees the
// panorama's radiance in the direction from that point to P, the same for camera, reflection
// and refraction rays, darkened by the shadows the scene casts on it.
#pragma once

#include "base/vector3d.h"
#include "lwsdk.h"
#include "render/shading.h"

namespace horizel {

struct PlaneInstance;

// Places the projection centre for the frame at `time`: projection_height above the plane,
// over the camera's position at that time (projection_centre 0) or over the fixed point
// (projection_x, projection_z) (1). Without a camera the centre is over the origin.
void placeProjectionCentre(PlaneInstance &plane, double time);

// True when non-shadow rays meeting the plane see the projected ground: the option is on
// and the host offers the environment's radiance. Without the host's service the plane
// shades as it would with the option off.
bool projectsGround(const PlaneInstance &plane);

// Shades a hit on the projected ground: the panorama's radiance G from the projection centre
// towards the hit P, filtered over the hit's footprint (hit.mp.spotSize) seen from the centre;
// where the scene shades P, the catcher's shadow takes its share: shadow colour × density + (1 −
// density) × G; plus the reflection of geometry (Kr, tinted by the colour highlights).
// Opaque: the ground hides what lies behind it. Its surface colour is G, the ground as
// photographed.
SurfaceShade shadeProjectedGround(PlaneHit &hit);

}  // namespace horizel
