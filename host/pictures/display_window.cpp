#include "host/pictures/display_window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace horizel::host {

Picture inDisplayWindow(Picture picture) {
  if (picture.isWholeFrame()) return picture;
  Picture whole(picture.frameWidth, picture.frameHeight, picture.hasAlpha());
  whole.frame = picture.frame;
  // The columns and rows of the frame the pixels cover (in 64 bits: a picture's origin and
  // size may add up beyond an int).
  const int64_t x0 = std::max<int64_t>(picture.originX, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(picture.originX) + picture.width, whole.width);
  const int64_t y0 = std::max<int64_t>(picture.originY, 0);
  const int64_t y1 = std::min<int64_t>(int64_t(picture.originY) + picture.height, whole.height);
  for (int64_t y = y0; y < y1 && x0 < x1; ++y) {
    const size_t from =
        size_t(y - picture.originY) * size_t(picture.width) + size_t(x0 - picture.originX);
    const size_t to = size_t(y) * size_t(whole.width) + size_t(x0);
    const size_t count = size_t(x1 - x0);
    std::memcpy(&whole.pixels[to * 3], &picture.pixels[from * 3], sizeof(float) * 3 * count);
    if (whole.hasAlpha())
      std::memcpy(&whole.alpha[to], &picture.alpha[from], sizeof(float) * count);
  }
  return whole;
}

}  // namespace horizel::host
