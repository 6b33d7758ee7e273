// A picture shown whole (a texture image, a background plate) is its frame: an EXR's display
// window, not only the pixels its data window holds.
#pragma once

#include "host/scene/picture.h"

namespace horizel::host {

// The whole frame of `picture`: its pixels where they lie in the frame, black (and with alpha
// 0, when the picture has alpha) where it holds none; pixels outside the frame are left out.
// A picture that is its whole frame is returned as it is.
Picture inDisplayWindow(Picture picture);

}  // namespace horizel::host
