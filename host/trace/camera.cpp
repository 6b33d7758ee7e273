/*
 * Prepares the camera's frame and half-angle tangent once for a given time, and spreads the
 * samples of a pixel by arithmetic alone, so calls share no state and may run in any order.
 */
#include "host/trace/camera.h"

#include <cmath>
#include <cstdint>

namespace horizel::host {

CameraRays::CameraRays(const Camera &camera, double time, int width, int height)
    : frame_(frameOf(camera.xf, time)),
      width_(width),
      height_(height),
      tanHalf_(std::tan(radians(camera.fovDegrees) / 2)) {}

void pixelSampleOffset(int x, int y, int k, int n, double &sx, double &sy) {
  if (n <= 1) {
    sx = sy = 0.5;
    return;
  }
  uint64_t h = (uint64_t(uint32_t(x)) << 32) ^ uint32_t(y);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  double rx = double(h & 0xffffffff) / 4294967296.0, ry = double(h >> 32) / 4294967296.0;
  // Stratified in x, a golden-ratio sequence in y: a rank-1 lattice over the pixel.
  double u = (k + 0.5) / n + rx, v = 0.5 + k * 0.6180339887498949 + ry;
  // Wraps the shifted point back into the pixel: k = 3 of n = 4 with rx = 0.25 gives u = 1.125,
  // which becomes 0.125.
  sx = u - std::floor(u);
  sy = v - std::floor(v);
}

}  // namespace horizel::host
