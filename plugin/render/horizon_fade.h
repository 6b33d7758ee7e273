// The horizon fade: camera rays see the plane fade out between two distances from the
// camera, so that the backdrop shows through and no line marks where the ground ends.
#pragma once

#include "lwsdk.h"

namespace horizel {

struct PlaneInstance;

// How much of the plane a camera ray sees at `distance`: 1 up to fade_start, 0 from
// fade_end on, a smoothstep between. Always 1 unless fade_end lies beyond fade_start.
double horizonFade(const PlaneInstance &plane, double distance);

// Scales a sample by `k` as seen from the front: its colour by k and the light it stops by k,
// so that it blends linearly with what lies behind. Opaque samples fade as smoothly.
void fadeSample(double k, LWVolumeSample &sample);

}  // namespace horizel
