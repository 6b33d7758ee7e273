/*
 * Repairs or counts float values that would spoil later sums. Repair works in place and also caps
 * finite values that are too large, while counting changes nothing and looks only for NaN and
 * infinities.
 */
#include "host/pictures/picture_values.h"

#include <cmath>

namespace horizel::host {

uint64_t makeFinite(std::vector<float> &values) {
  uint64_t changed = 0;
  for (float &v : values) {
    // Tested first because a comparison with NaN is false, so the limit test below would let it
    // through.
    if (std::isnan(v)) {
      v = 0;
      ++changed;
    } else if (std::fabs(v) > kMaxImageValue) {
      // Keeps the sign: negative infinity becomes -kMaxImageValue.
      v = std::copysign(kMaxImageValue, v);
      ++changed;
    }
  }
  return changed;
}

uint64_t countNonFinite(const std::vector<float> &values) {
  uint64_t count = 0;
  for (float v : values) count += !std::isfinite(v);
  return count;
}

uint64_t countNonFinite(const Picture &picture) {
  uint64_t count = countNonFinite(picture.pixels) + countNonFinite(picture.alpha);
  for (const PassChannel &pass : picture.passes) count += countNonFinite(pass.values);
  return count;
}

std::string madeFiniteWarning(const std::string &file, uint64_t count) {
  const std::string limit = std::to_string(static_cast<long long>(kMaxImageValue));
  return file + ": " + std::to_string(count) + " image value" + (count == 1 ? " was" : "s were") +
         " NaN, infinite or beyond ±" + limit + ": NaN read as 0, the others as ±" + limit;
}

}  // namespace horizel::host
