// `horizel render --stats`: where the time of a render went, phase by phase, and the rays
// traced by kind.
#pragma once

#include <cstdio>

#include "host/render/renderer.h"
#include "host/trace/ray_kinds.h"

namespace horizel::app {

// Seconds since the process started, including the dynamic loader's work before main.
double secondsSinceProcessStart();

struct RenderPhases {
  double startup = 0;       // process start until the scene is read
  double sceneLoad = 0;     // the scene file, its images and meshes, the module and its instances
  double acceleration = 0;  // per frame: volumetrics' newTime, the geometry's BVH, lights
  double render = 0;        // tracing the pixels
  double output = 0;        // writing the pictures
  host::RayCounts rays;

  // Adds one frame's figures; `frameSeconds` is the wall time of the frame's render call.
  void addFrame(const host::RenderStats &stats, double frameSeconds);
  void print(std::FILE *out) const;
};

}  // namespace horizel::app
