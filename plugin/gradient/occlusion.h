// Hemisphere occlusion at a shading point: the fraction of a ring-and-sector set of
// directions around the normal that meet geometry.
#pragma once

#include <cstdint>

#include "lwsdk.h"

namespace horizel {

// Next number in [0, 1) of the module-wide occlusion sequence. The state is one shared
// word, published with an atomic exchange: no torn values, but two threads reading the same
// state draw the same number.
double nextOcclusionRandom();

// Casts `rings` x `sectors` rays from `P` over the hemisphere of `N` with the record's
// rayCast and returns the blocked fraction. With `half` on, directions below the world
// horizon count as blocked without a cast. A record without rayCast gives 0.
double sampleOcclusion(const LWMicropol *record, const double P[3], const double N[3], int rings,
                       int sectors, int half);

// Sets the sequence's state; for tests that need the documented first draws.
void resetOcclusionRandom(uint32_t state = 1);

}  // namespace horizel
