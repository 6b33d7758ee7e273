// The background plate: a picture that camera rays see instead of the backdrop colour,
// stretched over the frame so that its corners meet the frame's corners.
#pragma once

#include "host/scene/picture.h"

namespace horizel::host {

// The plate's colours resampled to width × height pixels with a tent filter as wide as a
// pixel of the larger of the two sizes: a plate of the frame's size comes back unchanged,
// a larger one averaged, a smaller one interpolated. The result has no alpha.
Picture fitPlateToFrame(const Picture &plate, int width, int height);

}  // namespace horizel::host
