#include "host/environment/environment.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/environment/panorama_irradiance.h"
#include "host/scene/scene_limits.h"

namespace horizel::host {

namespace {

// How many pixels cleanPixels changed, and why.
struct CleanedPixels {
  size_t bad = 0;   // with a component NaN, infinite or clearly negative: taken as 0
  size_t held = 0;  // with none of those, but a component beyond the colour limit: held to it
};

// The mean of every component, NaN, infinite and negative ones counted as 0 and the others
// held to the colour limit.
double meanBrightness(const std::vector<float> &rgb, float limit) {
  double sum = 0;
  for (float v : rgb)
    if (v > 0 && !std::isinf(v)) sum += std::min(v, limit);
  return rgb.empty() ? 0.0 : sum / double(rgb.size());
}

// Replaces every negative, NaN or infinite component with 0, and holds finite ones to the
// scene's colour limit, so that no sum over the picture overflows. A component at most
// kSlightlyNegative of the mean brightness below zero is a capture's noise around black,
// taken as 0 without counting.
CleanedPixels cleanPixels(std::vector<float> &rgb) {
  constexpr float kLimit = float(limits::kMaxLevel);
  const double lowest = -kSlightlyNegative * meanBrightness(rgb, kLimit);
  CleanedPixels cleaned;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    bool bad = false, held = false;
    for (size_t c = 0; c < 3; ++c) {
      float &v = rgb[i + c];
      if (!(v >= 0) || std::isinf(v)) {
        bad = bad || !(v >= lowest) || std::isinf(v);
        v = 0;
      } else if (v > kLimit) {
        v = kLimit;
        held = true;
      }
    }
    if (bad)
      ++cleaned.bad;
    else if (held)
      ++cleaned.held;
  }
  return cleaned;
}

bool allAlike(const std::vector<float> &rgb) {
  for (size_t i = 3; i + 2 < rgb.size(); i += 3)
    if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return false;
  return true;
}

}  // namespace

std::string environmentSettingsProblem(const EnvironmentSettings &settings) {
  if (!std::isfinite(settings.intensity) || settings.intensity < 0)
    return "the intensity must be a finite number of 0 or more";
  if (!std::isfinite(settings.headingDegrees)) return "the rotation must be a finite number";
  return {};
}

// Members initialise in the order the class declares them: uniform_ must read `rgb` before
// pyramid_ takes it, and distribution_ needs a finished pyramid_. A heading of 725 degrees is
// mapped as 5, while headingDegrees() still reports 725.
Environment::Environment(int width, int height, std::vector<float> rgb, double intensity,
                         double headingDegrees)
    : intensity_(intensity),
      headingDegrees_(headingDegrees),
      uniform_(allAlike(rgb)),
      // Whole turns removed first, so that large headings lose no precision.
      mapping_(radians(std::fmod(headingDegrees, 360.0))),
      pyramid_(width, height, std::move(rgb)),
      distribution_(width, height, pyramid_.pixels()) {}

std::optional<Environment> Environment::fromPixels(int width, int height, std::vector<float> rgb,
                                                   const EnvironmentSettings &settings,
                                                   std::string *error, size_t *badPixels,
                                                   size_t *heldPixels) {
  auto fail = [&](std::string why) -> std::optional<Environment> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (std::string why = environmentSettingsProblem(settings); !why.empty()) return fail(why);
  if (width < 1 || height < 1)
    return fail("a panorama needs at least one pixel, not " + std::to_string(width) + "x" +
                std::to_string(height));
  const uint64_t values = uint64_t(width) * uint64_t(height) * 3;
  if (rgb.size() != values)
    return fail("a " + std::to_string(width) + "x" + std::to_string(height) + " panorama needs " +
                std::to_string(values) + " values, not " + std::to_string(rgb.size()));
  const CleanedPixels cleaned = cleanPixels(rgb);
  if (badPixels) *badPixels = cleaned.bad;
  if (heldPixels) *heldPixels = cleaned.held;
  return Environment(width, height, std::move(rgb), settings.intensity, settings.headingDegrees);
}

Environment Environment::constant(Vec3 colour) {
  std::vector<float> rgb{float(colour.x), float(colour.y), float(colour.z)};
  cleanPixels(rgb);
  return Environment(1, 1, std::move(rgb), 1.0, 0.0);
}

Vec3 Environment::radiance(Vec3 direction) const {
  if (!usable(direction)) return {};
  return pyramid_.bilinear(mapping_.coordinates(direction)) * intensity_;
}

Vec3 Environment::radiance(Vec3 direction, double spread) const {
  if (!usable(direction)) return {};
  return pyramid_.filtered(mapping_.coordinates(direction), spread) * intensity_;
}

EnvironmentSample Environment::sample(double u1, double u2) const {
  EnvironmentSample s;
  if (black()) {
    s.direction = mapping_.directionFromCosine(0.5, 0);
    return s;
  }
  const PanoramaSample p = distribution_.sample(u1, u2);
  s.direction = mapping_.directionFromCosine(p.u, p.cosTheta);
  // The point is known: looked up there, not found again from the direction (which gives it
  // back to within rounding, about 1e-16 of a turn).
  s.radiance = pyramid_.bilinear(PanoramaMapping::pointFromCosine(p.u, p.cosTheta)) * intensity_;
  s.pdf = p.pdf;
  return s;
}

double Environment::pdf(Vec3 direction) const {
  // With intensity 0 the distribution may still hold lit pixels, so black() is asked first to
  // match the pdf of 0 from sample().
  if (black() || !usable(direction)) return 0;
  return distribution_.pdf(mapping_.coordinates(direction));
}

EnvironmentSample Environment::seen(Vec3 direction) const {
  EnvironmentSample s;
  s.direction = direction;
  if (!usable(direction)) return s;
  const PanoramaPoint at = mapping_.coordinates(direction);
  s.radiance = pyramid_.bilinear(at) * intensity_;
  if (!black()) s.pdf = distribution_.pdf(at);
  return s;
}

Vec3 Environment::irradiance(Vec3 normal) const {
  return panoramaIrradiance(width(), height(), pyramid_.pixels(), mapping_, normal) * intensity_;
}

}  // namespace horizel::host
