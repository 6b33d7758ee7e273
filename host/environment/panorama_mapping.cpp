#include "host/environment/panorama_mapping.h"

#include <algorithm>
#include <cmath>

namespace horizel::host {

PanoramaMapping::PanoramaMapping(double headingRadians)
    : heading_(headingRadians), sinH_(std::sin(headingRadians)), cosH_(std::cos(headingRadians)) {}

PanoramaPoint PanoramaMapping::coordinates(Vec3 d) const {
  // Turned back by the heading into the picture's own frame, where u = 0.5 looks along +Z.
  const double x = d.x * cosH_ - d.z * sinH_;
  const double z = d.x * sinH_ + d.z * cosH_;
  double u = std::atan2(x, z) / (2 * kPi) + 0.5;
  if (u >= 1) u -= 1;
  if (u < 0) u = 0;
  // atan2 of the distance from the axis keeps full precision near the poles, where acos
  // would not.
  const double v = std::atan2(std::sqrt(d.x * d.x + d.z * d.z), d.y) / kPi;
  return {u, std::clamp(v, 0.0, 1.0)};
}

Vec3 PanoramaMapping::direction(double u, double v) const {
  v = std::clamp(v, 0.0, 1.0);
  const double theta = kPi * v;
  const double phi = 2 * kPi * (u - 0.5);
  const double s = std::sin(theta);
  const double x = std::sin(phi) * s, z = std::cos(phi) * s;
  return {x * cosH_ + z * sinH_, std::cos(theta), z * cosH_ - x * sinH_};
}

namespace {

// The sine of a polar angle from its cosine, `c` in [-1, 1].
double sineOf(double c) {
  return std::sqrt(std::max(0.0, (1 - c) * (1 + c)));
}

}  // namespace

Vec3 PanoramaMapping::directionFromCosine(double u, double cosTheta) const {
  const double c = std::clamp(cosTheta, -1.0, 1.0);
  const double s = sineOf(c);
  const double phi = 2 * kPi * (u - 0.5);
  const double x = std::sin(phi) * s, z = std::cos(phi) * s;
  return {x * cosH_ + z * sinH_, c, z * cosH_ - x * sinH_};
}

PanoramaBox coneBox(PanoramaPoint centre, double spread) {
  const double r = std::isnan(spread) ? 0.0 : std::min(std::fabs(spread) * 0.5, kPi);
  PanoramaBox box;
  box.vLow = std::max(0.0, centre.v - r / kPi);
  box.vHigh = std::min(1.0, centre.v + r / kPi);
  const double theta = kPi * centre.v;
  if (r >= 0.5 * kPi || theta <= r || kPi - theta <= r) {
    // The cone holds a pole: every heading.
    box.wholeCircle = true;
    box.uLow = 0;
    box.uHigh = 1;
    return box;
  }
  // The headings of the cone's points: at most asin(sin r / sin theta) either side.
  const double half = std::asin(std::min(1.0, std::sin(r) / std::sin(theta))) / (2 * kPi);
  box.uLow = centre.u - half;
  box.uHigh = centre.u + half;
  return box;
}

PanoramaPoint PanoramaMapping::pointFromCosine(double u, double cosTheta) {
  const double c = std::clamp(cosTheta, -1.0, 1.0);
  // As coordinates() finds v: the arc tangent of the distance from the axis.
  const double v = std::atan2(sineOf(c), c) / kPi;
  return {u, std::clamp(v, 0.0, 1.0)};
}

}  // namespace horizel::host
