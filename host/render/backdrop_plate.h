// The background plate: a picture that camera rays see instead of the backdrop colour,
// stretched over the frame so that its corners meet the frame's corners.
#pragma once

#include "host/scene/picture.h"

namespace horizel::host {

// The plate's colours resampled to width × height pixels with a tent filter as wide as a
// pixel of the larger of the two sizes: a plate of the frame's size comes back unchanged,
// a larger one averaged, a smaller one interpolated. The result has no alpha.
Picture fitPlateToFrame(const Picture &plate, int width, int height);

// What camera rays see where nothing covers them, pixel by pixel: nothing when the picture
// carries alpha (a compositor puts it over the plate), else the plate fitted to the frame,
// or else the environment or backdrop colour that every other ray sees too.
class CameraBackdrop {
 public:
  // For a frame of width × height pixels of a scene with the plate `plate` (empty: none).
  CameraBackdrop(const Picture &plate, bool alpha, int width, int height)
      : plate_(!alpha && plate.width > 0 ? fitPlateToFrame(plate, width, height) : Picture()),
        seen_(alpha || plate_.width > 0) {}

  // What camera rays through pixel (x, y) see behind everything, kept in `colour`; null for
  // the colour every other ray sees.
  const Vec3 *at(int x, int y, Vec3 &colour) const {
    colour = plate_.width > 0 ? plate_.at(x, y) : Vec3{};
    return seen_ ? &colour : nullptr;
  }

 private:
  Picture plate_;
  bool seen_;
};

}  // namespace horizel::host
