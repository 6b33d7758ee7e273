/*
 * Estimates how much of the hemisphere above a point is blocked by sending one jittered ray
 * through each ring-and-sector cell and dividing the hits by the number of cells. The jitter comes
 * from a shared sequence, two numbers a cell, so a result depends on the draws made before it.
 * Unusable arguments give 0 before any number is drawn.
 */
#include "gradient/occlusion.h"

#include <atomic>
#include <cmath>

#include "base/vector3d.h"

namespace horizel {

namespace {
std::atomic<uint32_t> occlusionState{1};
}  // namespace

double nextOcclusionRandom() {
  const uint32_t s = occlusionState.load(std::memory_order_relaxed);
  // From state 1 this gives 1566083942, which is returned as about 0.3646.
  const uint32_t next = s * 1566083941u + 1u;  // wraps modulo 2^32
  occlusionState.exchange(next, std::memory_order_relaxed);
  return static_cast<double>(next) * (1.0 / 4294967296.0);
}

void resetOcclusionRandom(uint32_t state) {
  occlusionState.store(state);
}

double sampleOcclusion(const LWMicropol *record, const double P[3], const double N[3], int rings,
                       int sectors, int half) {
  if (!record || !record->rayCast || rings < 1 || sectors < 1) return 0.0;
  const Vector3d n = normalized(Vector3d::from(N));

  // 1. Tangent frame around the normal; ties take X as the reference axis.
  const Vector3d X{1, 0, 0}, Y{0, 1, 0};
  // Takes the axis less aligned with n, because a cross product with a parallel axis vanishes: n =
  // Y picks X.
  const Vector3d reference = std::fabs(dot(n, Y)) < std::fabs(dot(n, X)) ? Y : X;
  const Vector3d T = normalized(cross(n, reference));
  const Vector3d B = normalized(cross(n, T));

  // 2. Rings evenly spaced in cos(theta), so each covers the same solid angle.
  int count = 0;
  for (int i = 0; i < rings; ++i) {
    // With three rings the bounds in cos(theta) are 1, 2/3, 1/3 and 0, so the last ring ends at
    // the horizon.
    const double thetaA = std::acos(1.0 - static_cast<double>(i + 1) / rings);
    const double thetaB = std::acos(1.0 - static_cast<double>(i) / rings);
    for (int j = 0; j < sectors; ++j) {
      const double u1 = nextOcclusionRandom();
      const double theta = thetaA - u1 * (thetaA - thetaB);
      const double u2 = nextOcclusionRandom();
      const double phi = (j + u2) * 6.283185307179586 / sectors;
      const Vector3d d =
          std::sin(theta) * (std::cos(phi) * T + std::sin(phi) * B) + std::cos(theta) * n;
      if (half && d.y < 0.0) {
        ++count;
        continue;
      }
      double dir[3];
      d.store(dir);
      if (record->rayCast(P, dir) > 0.0) ++count;
    }
  }
  return static_cast<double>(count) / (static_cast<double>(rings) * sectors);
}

}  // namespace horizel
