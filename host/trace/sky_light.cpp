/*
 * Turns grid cells into cosine-weighted directions around a normal; each next call advances the
 * jitter seeded from the point, so repeating a result needs the same order of calls.
 */
#include "host/trace/sky_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

Hemisphere::Hemisphere(Vec3 P, Vec3 normal) : n_(normal), h_(hashPoint(P)) {
  // The chosen axis is never parallel to a unit normal, so the cross product cannot vanish.
  t_ = std::fabs(n_.x) > 0.5 ? normalized(cross({0, 1, 0}, n_)) : normalized(cross({1, 0, 0}, n_));
  b_ = cross(n_, t_);
}

void Hemisphere::next(int i, int j, int side, double &u1, double &u2) {
  h_ = mix(h_ + 0x9e3779b97f4a7c15ull);
  u1 = (i + double(h_ & 0xffffffff) / 4294967296.0) / side;
  u2 = (j + double(h_ >> 32) / 4294967296.0) / side;
}

Vec3 Hemisphere::cosineDirection(double u1, double u2) const {
  double r = std::sqrt(u1), phi = 2 * kPi * u2;
  return normalized(t_ * (r * std::cos(phi)) + b_ * (r * std::sin(phi)) + n_ * std::sqrt(1 - u1));
}

int skyGridSide(int rays) {
  // 5 rays give side 3, hence 9 cells; zero or fewer give side 1.
  return std::max(1, int(std::ceil(std::sqrt(double(std::max(rays, 1))))));
}

}  // namespace horizel::host
