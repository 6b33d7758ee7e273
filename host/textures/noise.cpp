#include "host/textures/noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace horizel::host {

namespace {

struct Permutation {
  std::array<uint8_t, 512> p{};
  Permutation() {
    std::array<uint8_t, 256> base{};
    for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
    uint32_t state = 0x9E3779B9u;  // fixed seed: the same noise in every run
    for (int i = 255; i > 0; --i) {
      state = state * 1664525u + 1013904223u;
      int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
      std::swap(base[i], base[j]);
    }
    // The table is stored twice because gradientNoise adds a coordinate of up to 255 to an entry
    // of up to 255, and then 1, which reaches index 511.
    for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
  }
};
const Permutation kPerm;

double fade(double t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}
double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}
double grad(int hash, double x, double y, double z) {
  int h = hash & 15;
  double u = h < 8 ? x : y;
  double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// Gradient noise in about -1..1, 0 at the lattice points, of the point (x, y, z) within
// lattice cell (X, Y, Z) of the permutation (0 to 255 each; x, y, z in 0..1).
double latticeNoise(int X, int Y, int Z, double x, double y, double z) {
  double u = fade(x), v = fade(y), w = fade(z);
  const auto &p = kPerm.p;
  int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
  int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
  return lerp(
      lerp(lerp(grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z), u),
           lerp(grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z), u), v),
      lerp(lerp(grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1), u),
           lerp(grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1), u), v),
      w);
}

// Below 2^63: a floored coordinate converts to a 64-bit integer exactly.
constexpr double kBeyondInt64 = 9.2e18;

// A coordinate beyond the 64-bit integers (a point far out, a tiny texture size): its cell
// from the remainder, taken in double (exact), so that it wraps as the others do rather than
// overflowing; 0, the noise's average, where a finer octave's coordinate overflows to
// infinity (a point near the largest doubles).
[[gnu::noinline]] double farGradientNoise(double x, double y, double z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  auto cell = [](double f) {
    return static_cast<int>(static_cast<int64_t>(std::fmod(f, 256.0)) & 255);
  };
  return latticeNoise(cell(fx), cell(fy), cell(fz), x - fx, y - fy, z - fz);
}

// Gradient noise in about -1..1, 0 at the lattice points.
double gradientNoise(double x, double y, double z) {
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // Written so that NaN and infinity take the far path too.
  if (!(std::fabs(fx) < kBeyondInt64 && std::fabs(fy) < kBeyondInt64 &&
        std::fabs(fz) < kBeyondInt64))
    return farGradientNoise(x, y, z);
  auto cell = [](double f) { return static_cast<int>(static_cast<int64_t>(f) & 255); };
  return latticeNoise(cell(fx), cell(fy), cell(fz), x - fx, y - fy, z - fz);
}

}  // namespace

double fractalNoise(Vec3 p, int octaves, double spot) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0.5;
  spot = std::isnan(spot) ? 0.0 : std::fabs(spot);
  octaves = std::clamp(octaves, 1, 16);
  double sum = 0, norm = 0, amp = 1, freq = 1;
  for (int i = 0; i < octaves; ++i) {
    // An octave fades out as the spot grows from half its wavelength to all of it.
    double r = spot * freq;
    // At a spot of 0.3 the first octave has r = 0.3 and full weight, the second 0.6 and weight
    // 0.8, the third 1.2 and none.
    double w = std::clamp(2.0 * (1.0 - r), 0.0, 1.0);
    if (w > 0) sum += w * amp * gradientNoise(p.x * freq, p.y * freq, p.z * freq);
    // Faded octaves still count here, so a wide spot flattens the noise towards 0.5.
    norm += amp;
    amp *= 0.5;
    freq *= 2.0;
  }
  return std::clamp(0.5 + 0.7 * sum / norm, 0.0, 1.0);
}

}  // namespace horizel::host
