#include "render/horizon_fade.h"

#include <cmath>

#include "plane/plane_instance.h"
#include "render/evaluate.h"

namespace horizel {

double horizonFade(const PlaneInstance &plane, double distance) {
  const double start = plane.fade_start, end = plane.fade_end;
  if (!(end > start)) return 1.0;
  if (distance <= start) return 1.0;
  if (distance >= end) return 0.0;
  const double s = (distance - start) / (end - start);
  return 1.0 - s * s * (3.0 - 2.0 * s);
}

void fadeSample(double k, LWVolumeSample &sample) {
  for (int i = 0; i < 3; ++i) {
    sample.color[i] *= k;
    // Scaling the optical depth would keep an opaque plane opaque almost to the end; scale
    // the light it stops instead.
    const double stopped = 1.0 - std::exp(-sample.opacity[i]);
    const double passed = 1.0 - k * stopped;
    sample.opacity[i] = passed > 0 ? std::fmin(-std::log(passed), kOpaque) : kOpaque;
  }
}

}  // namespace horizel
