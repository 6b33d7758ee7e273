// Panoramas made in memory for the environment tests.
#pragma once

#include <cstddef>
#include <vector>

#include "host/scene/vec3.h"

namespace horizel::host {

// A width × height map of linear RGB triples, rows from the top, whose pixel (x, y) is
// f(x, y).
template <class F>
std::vector<float> mapOf(int w, int h, F f) {
  std::vector<float> rgb(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Vec3 c = f(x, y);
      float *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      p[0] = float(c.x);
      p[1] = float(c.y);
      p[2] = float(c.z);
    }
  return rgb;
}

}  // namespace horizel::host
