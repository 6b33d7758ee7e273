/*
 * Converts single colour values between linear light and sRGB; encoding turns NaN and negatives
 * into 0, while decoding does not clamp.
 */
#include "host/scene/picture.h"

#include <cmath>

namespace horizel::host {

double srgbEncode(double v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 1;
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double srgbDecode(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace horizel::host
