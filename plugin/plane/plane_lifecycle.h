// Making, copying and destroying plane records, and walking their channels through a
// render.
#pragma once

#include "plane/plane_instance.h"

namespace horizel {

// A new plane with the setting table's initial values and its channels in a new channel
// group, or null when memory runs out. The channels are made pass by pass, each pass in the
// order of the records: every channel of the pass, then their values.
PlaneInstance *makePlane();

// Deletes the plane and its channels. Null is harmless.
void destroyPlane(PlaneInstance *plane);

// Copies every setting of `from` into `to`: channel contents parameter onto parameter (each
// plane keeps its own channels) in the order of the records, then every other setting and
// the description.
void copyPlane(PlaneInstance &to, const PlaneInstance &from);

// Moves every channel's texture to `time` (and `frame`), or releases what the textures
// prepared for the render; channels in the order of the settings list.
void advanceChannels(PlaneInstance &plane, double time, int frame);
void releaseChannels(PlaneInstance &plane);

}  // namespace horizel
