/*
 * Averages the host's ray colours over a jittered fan of directions around d. The jitter comes
 * from a per-thread generator, two draws per grid cell even when the direction is skipped, so a
 * blurred result depends on the thread's earlier draws.
 */
#include "render/glossy.h"

namespace horizel {

namespace {
thread_local uint32_t randomState = 1;
}

int glossyRandom() {
  randomState = randomState * 214013u + 2531011u;
  // From state 1 the next state is 2745024, which returns 41.
  return static_cast<int>((randomState >> 16) & 0x7fffu);
}

uint32_t glossyRandomState() {
  return randomState;
}
void setGlossyRandomState(uint32_t state) {
  randomState = state;
}

Vector3d traceGlossy(const LWVolumeAccess &access, const Vector3d &Q, const Vector3d &d,
                     const Vector3d &Nh, double blur, int n, bool geometryOnly) {
  if (!access.rayTrace) return {};
  const double origin[3] = {Q.x, Q.y, Q.z};
  // The host answers a negative distance for a ray that met no geometry.
  auto traced = [&](const double dir[3]) {
    double c[3] = {0, 0, 0};
    const double distance = access.rayTrace(origin, dir, c);
    // Negated so that a NaN distance counts as a miss too.
    return geometryOnly && !(distance >= 0) ? Vector3d{} : Vector3d::from(c);
  };
  // 1. Sharp case.
  if (blur == 0.0) {
    const double dir[3] = {d.x, d.y, d.z};
    return traced(dir);
  }
  // 2. Blurred case: a jittered grid across two axes perpendicular to d.
  Vector3d U = normalized({d.z - d.y, d.x - d.z, d.y - d.x});
  Vector3d W = cross(d, U);
  const double h = blur * 0.5;
  U = h * U;
  W = h * W;
  Vector3d sum;
  int hits = 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // With n = 2 and i = 1, a stays within 0..0.5, its own half of the grid.
      const double a = (glossyRandom() / 32767.0 + i) / n - 0.5;
      const double b = (glossyRandom() / 32767.0 + j) / n - 0.5;
      const Vector3d S = d + b * U + a * W;
      if (dot(S, Nh) < 0) continue;
      const double dir[3] = {S.x, S.y, S.z};
      sum += traced(dir);
      ++hits;
    }
  }
  // Dividing by hits, not n * n, keeps skipped directions from darkening the average.
  return hits > 0 ? sum / hits : Vector3d{};
}

}  // namespace horizel
