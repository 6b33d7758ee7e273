// "Backdrop" radiosity: the backdrop colour seen from a point over the hemisphere of its
// normal, cosine-weighted, with geometry in the way blocking it. The rays are stratified
// on a square grid, jittered by a hash of the point, so every thread gets the same answer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/trace/ray_tracer.h"

namespace horizel::host {

namespace {

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

uint64_t hashPoint(Vec3 p) {
  uint64_t bits[3];
  std::memcpy(&bits[0], &p.x, 8);
  std::memcpy(&bits[1], &p.y, 8);
  std::memcpy(&bits[2], &p.z, 8);
  return mix(bits[0] ^ mix(bits[1] ^ mix(bits[2])));
}

}  // namespace

Vec3 RayTracer::backdropRadiosity(Vec3 P, Vec3 n, uint64_t &rays) const {
  if (n == Vec3{}) return {};
  int side = std::max(1, int(std::ceil(std::sqrt(double(std::max(scene_.radiosityRays, 1))))));
  // A basis around the normal.
  Vec3 t = std::fabs(n.x) > 0.5 ? normalized(cross({0, 1, 0}, n)) : normalized(cross({1, 0, 0}, n));
  Vec3 b = cross(n, t);
  Vec3 origin = P + n * kSurfaceOffset;
  uint64_t h = hashPoint(P);
  int open = 0;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      h = mix(h + 0x9e3779b97f4a7c15ull);
      double u1 = (i + double(h & 0xffffffff) / 4294967296.0) / side;
      double u2 = (j + double(h >> 32) / 4294967296.0) / side;
      double r = std::sqrt(u1), phi = 2 * kPi * u2;
      Vec3 d = t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(1 - u1);
      ++rays;
      if (!geometry_->occluded(origin, normalized(d), 0, kNoHit)) ++open;
    }
  return scene_.backdrop * (double(open) / double(side * side));
}

}  // namespace horizel::host
