// Gradient noise on a fixed permutation, so that every run sees the same noise, summed
// over octaves into fractal noise.
#pragma once

#include "host/scene/vec3.h"

namespace horizel::host {

// Fractal noise in 0..1 at `p` (texture units) with octaves finer than `spot` faded out.
double fractalNoise(Vec3 p, int octaves, double spot);

}  // namespace horizel::host
