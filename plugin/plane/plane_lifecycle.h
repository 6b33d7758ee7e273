// Making, copying and destroying plane records, and walking their channels through a
// render.
#pragma once

#include "plane/plane_instance.h"

namespace horizel {

// A new plane with its defaults and its eleven channels in a new channel group, or null when
// memory runs out. Allocates with nothrow; may still throw what the host's services throw.
PlaneInstance *makePlane();

// Deletes the plane and its channels. Null is harmless.
void destroyPlane(PlaneInstance *plane);

// Copies every setting of `from` into `to`: channel contents parameter onto parameter (each
// plane keeps its own channels), then every other field.
void copyPlane(PlaneInstance &to, const PlaneInstance &from);

// Moves every channel's texture to `time` (and `frame`), or releases what the textures
// prepared for the render.
void advanceChannels(PlaneInstance &plane, double time, int frame);
void releaseChannels(PlaneInstance &plane);

}  // namespace horizel
