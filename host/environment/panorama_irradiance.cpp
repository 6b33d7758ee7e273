#include "host/environment/panorama_irradiance.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace horizel::host {

namespace {

// Across a pixel that the horizon crosses, the integral over headings is taken in closed
// form at polar angles spaced no further apart than this (radians), by 4-point
// Gauss-Legendre rules.
constexpr double kSliceStep = 1.0 / 128;

// A patch of the sphere in the picture's own frame: headings phi0..phi1 (phi = 0 along +Z,
// increasing towards +X), polar angles theta0..theta1 from +Y.
struct Patch {
  double phi0, phi1, theta0, theta1;
};

Vec3 along(double phi, double theta) {
  const double s = std::sin(theta);
  return {std::sin(phi) * s, std::cos(theta), std::cos(phi) * s};
}

// ∫ sinφ dφ and ∫ cosφ dφ over headings phi0..phi1.
struct HeadingIntegrals {
  double sinPhi, cosPhi;
};
HeadingIntegrals headingIntegrals(double phi0, double phi1) {
  const double half = std::sin(0.5 * (phi1 - phi0)), mid = 0.5 * (phi0 + phi1);
  return {2 * std::sin(mid) * half, 2 * std::cos(mid) * half};
}

// ∫ sin²θ dθ and ∫ sinθ cosθ dθ over polar angles theta0..theta1.
struct PolarIntegrals {
  double sin2, sinCos;
};
PolarIntegrals polarIntegrals(double theta0, double theta1) {
  const double d = theta1 - theta0, sum = theta0 + theta1;
  return {0.5 * (d - std::cos(sum) * std::sin(d)), 0.5 * std::sin(sum) * std::sin(d)};
}

// n · ∫ w dw over the patch (dw = sin theta dtheta dphi).
double projectedMoment(Vec3 n, double phi0, double phi1, HeadingIntegrals h, PolarIntegrals t) {
  return n.x * h.sinPhi * t.sin2 + n.y * (phi1 - phi0) * t.sinCos + n.z * h.cosPhi * t.sin2;
}

// The sine of the angular radius of the cone about the patch's centre that holds the patch,
// plus a margin, or 2 when there is none (a patch wider than a half-turn). A patch no wider
// than a half-turn lies within the cone through its farthest corner: along each edge the
// angle from the centre grows towards the corners.
double sinConeRadius(const Patch &p) {
  if (p.phi1 - p.phi0 > kPi) return 2;
  const Vec3 c = along(0.5 * (p.phi0 + p.phi1), 0.5 * (p.theta0 + p.theta1));
  double cosRadius = 1;
  for (double phi : {p.phi0, p.phi1})
    for (double theta : {p.theta0, p.theta1})
      cosRadius = std::min(cosRadius, dot(c, along(phi, theta)));
  if (!(cosRadius > 0)) return 2;
  return std::sqrt(std::max(0.0, 1 - cosRadius * cosRadius)) + 1e-12;
}

// ∫ max(0, n·w) dphi over headings phi0..phi1 (at most a turn) at one polar angle. There
// n·w = A cos(phi - phiN) + B, positive for |phi - phiN| < acos(-B / A) (every turn).
double headingSlice(Vec3 n, double phi0, double phi1, double sinTheta, double cosTheta) {
  const double p = n.x * sinTheta, q = n.z * sinTheta, b = n.y * cosTheta;
  const double a = std::hypot(p, q), phiN = std::atan2(p, q);
  const double lo = phi0 - phiN, hi = phi1 - phiN;  // both within two turns of 0
  if (a <= std::fabs(b))                            // one sign throughout
    return b > 0 ? a * (std::sin(hi) - std::sin(lo)) + b * (hi - lo) : 0;
  const double reach = std::acos(-b / a);
  double sum = 0;
  for (int k = -2; k <= 2; ++k) {
    const double from = std::max(lo, 2 * kPi * k - reach), to = std::min(hi, 2 * kPi * k + reach);
    if (to > from) sum += a * (std::sin(to) - std::sin(from)) + b * (to - from);
  }
  return sum;
}

// ∫ sin theta · (the heading slice) dtheta over theta0..theta1, by 4-point Gauss-Legendre
// rules on pieces at most kSliceStep wide.
double polarRun(Vec3 n, double phi0, double phi1, double theta0, double theta1) {
  static constexpr double kNodes[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                                       0.8611363115940526};
  static constexpr double kWeights[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                         0.3478548451374538};
  const int pieces = std::max(1, int(std::ceil((theta1 - theta0) / kSliceStep)));
  const double half = 0.5 * (theta1 - theta0) / pieces;
  double sum = 0;
  for (int k = 0; k < pieces; ++k) {
    const double mid = theta0 + (2 * k + 1) * half;
    for (int i = 0; i < 4; ++i) {
      const double theta = mid + half * kNodes[i];
      const double s = std::sin(theta);
      sum += kWeights[i] * s * headingSlice(n, phi0, phi1, s, std::cos(theta));
    }
  }
  return sum * half;
}

// ∫ max(0, n·w) dw over a patch that the horizon may cross. The polar angles where the
// horizon's lowest and highest points lie (where the heading slice stops being of one sign)
// bound the rules' pieces, as the slice has a kink there.
double clippedPatch(Vec3 n, const Patch &p) {
  const double tilt = std::atan2(std::fabs(n.y), std::hypot(n.x, n.z));
  double cuts[4] = {p.theta0, tilt, kPi - tilt, p.theta1};
  std::sort(cuts + 1, cuts + 3);
  double sum = 0, from = p.theta0;
  for (int i = 1; i < 4; ++i) {
    const double to = std::clamp(cuts[i], from, p.theta1);
    if (to > from) sum += polarRun(n, p.phi0, p.phi1, from, to);
    from = to;
  }
  return sum;
}

}  // namespace

Vec3 panoramaIrradiance(int width, int height, const std::vector<float> &rgb,
                        const PanoramaMapping &mapping, Vec3 normal) {
  if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) return {};
  const double len = length(normal);
  if (!(len > 0) || width < 1 || height < 1 || rgb.size() < size_t(width) * size_t(height) * 3)
    return {};
  // The normal turned back into the picture's own frame.
  const double h = mapping.heading(), sinH = std::sin(h), cosH = std::cos(h);
  const Vec3 m = normal / len;
  const Vec3 n{m.x * cosH - m.z * sinH, m.y, m.x * sinH + m.z * cosH};

  // What the patches of a column, and of a row, have in common, so that a pixel wholly on
  // one side of the horizon costs a few multiplications.
  struct Column {
    double phi0, phi1, sinCentre, cosCentre;
    HeadingIntegrals integrals;
  };
  std::vector<Column> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    const double phi0 = 2 * kPi * (double(x) / width - 0.5);
    const double phi1 = 2 * kPi * (double(x + 1) / width - 0.5);
    const double mid = 0.5 * (phi0 + phi1);
    columns[size_t(x)] = {phi0, phi1, std::sin(mid), std::cos(mid), headingIntegrals(phi0, phi1)};
  }
  double sum[3] = {0, 0, 0};
  for (int y = 0; y < height; ++y) {
    const double theta0 = kPi * y / height, theta1 = kPi * (y + 1) / height;
    const PolarIntegrals rowIntegrals = polarIntegrals(theta0, theta1);
    const double sinC = std::sin(0.5 * (theta0 + theta1)), cosC = std::cos(0.5 * (theta0 + theta1));
    // Every patch of a row is the same patch turned about +Y.
    const double sinRadius = sinConeRadius({columns[0].phi0, columns[0].phi1, theta0, theta1});
    for (int x = 0; x < width; ++x) {
      const float *px = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
      const Column &col = columns[size_t(x)];
      const double d = n.x * col.sinCentre * sinC + n.y * cosC + n.z * col.cosCentre * sinC;
      double weight;
      if (d <= -sinRadius)
        continue;
      else if (d >= sinRadius)
        weight = projectedMoment(n, col.phi0, col.phi1, col.integrals, rowIntegrals);
      else
        weight = clippedPatch(n, {col.phi0, col.phi1, theta0, theta1});
      for (int c = 0; c < 3; ++c) sum[c] += weight * px[c];
    }
  }
  return {sum[0], sum[1], sum[2]};
}

}  // namespace horizel::host
