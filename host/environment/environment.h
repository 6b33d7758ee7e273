// The environment: a high-dynamic-range latitude-longitude panorama around the scene, at an
// infinite distance, that every ray which misses the geometry sees and that lights every
// surface. Made from a file (environment_file.h), from pixels in memory, or from one colour.
//
// Mapping (world directions, left-handed, +X right, +Y up, +Z forward):
//   - equirectangular: the top row of the picture is straight up (+Y), the bottom row
//     straight down (-Y), the middle row the horizon;
//   - at rotation 0 the picture's horizontal centre (u = 0.5) looks along +Z (forward), and
//     u increases towards +X, so a viewer inside the sphere sees the picture unmirrored
//     (looking along +Z, +X is to the right); the left and right edges meet along -Z;
//   - a rotation of heading h turns the panorama about +Y: its centre then looks along
//     (sin h, 0, cos h);
//   - in formulas, for image coordinates u (0 left edge, 1 right edge) and v (0 top, 1
//     bottom): theta = pi·v, phi = 2·pi·(u - 0.5) + h, and the direction is
//     (sin phi · sin theta, cos theta, cos phi · sin theta).
//     (panorama_mapping.h holds the mapping and its inverse.)
//
// Radiance is the picture's linear RGB times the intensity. Pixels that are negative, not a
// number or infinite are taken as 0 (each bad component of a pixel; the pixels are counted).
// Finite components beyond the scene's colour limit (limits::kMaxLevel, 1,000,000) are held
// to it (those pixels are counted too), so that every sum over the picture stays finite.
//
// For the renderer (all functions const; no allocation, no lock; any number of threads):
//   radiance(d)          what a ray along d sees: bilinear between pixel centres;
//   radiance(d, spread)  the average over a cone of full apex angle `spread` radians around
//                        d, from a box-filtered mip pyramid, at a cost that does not grow
//                        with the spread. The spread is the ray's footprint: for a camera
//                        ray the angular size of its pixel (the `frustum` the host hands the
//                        module, 2·tan(fov/2)/width, at the centre of the frame), wider
//                        for blurred reflections and refractions. Use it for rays that miss,
//                        so that a distant, detailed sky is not noisy;
//   sample(u1, u2)       a direction chosen by brightness, with its radiance (as
//                        radiance(d), to within rounding: looked up at the point drawn) and
//                        its density per steradian (as pdf(d)), for lighting a surface:
//                        estimate ∫ L cos dw as the mean of L·cos/pdf over the samples
//                        (skipping those of pdf 0, which only a black environment gives),
//                        casting a shadow ray along each direction;
//   pdf(d)               the density sample() gives d, for multiple importance sampling
//                        with the surface's own sampling (weigh the two by their densities,
//                        with the same radiance(d) for both). It is above 0 wherever
//                        radiance(d) is, except in pixels fainter than about 1e-7 of the
//                        light of their row, whose share rounds away;
//   irradiance(n)        ∫ L max(0, n·w) dw over the sphere, computed from every pixel: a
//                        reference, and the unoccluded light for a surface; per scene, not
//                        per ray. "Backdrop" radiosity's cosine-weighted average is E / pi.
// A direction need not be of unit length. A zero or non-finite direction sees black and has
// density 0.
//
// Size: the pixels (12 bytes each) and about 13 bytes a pixel more for the pyramid, the
// running sums and the distribution (a 4096 × 2048 panorama: about 210 MB; building one
// takes as much again for a moment). A scene should hold one and share it, for example as
// std::shared_ptr<const Environment>; copies copy everything.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/environment/panorama_distribution.h"
#include "host/environment/panorama_mapping.h"
#include "host/environment/panorama_pyramid.h"
#include "host/scene/vec3.h"

namespace horizel::host {

struct EnvironmentSettings {
  double intensity = 1;       // factor on every pixel: finite, 0 or more
  double headingDegrees = 0;  // rotation about +Y: finite
};

// Why `settings` cannot be used (naming the setting), or empty.
std::string environmentSettingsProblem(const EnvironmentSettings &settings);

struct EnvironmentSample {
  Vec3 direction;  // unit, world
  Vec3 radiance;   // as radiance(direction), to within rounding
  double pdf = 0;  // per steradian; 0 when the environment is black (then radiance is 0)
};

// How far below zero, as a fraction of a panorama's mean brightness (the mean of its
// components), a value may lie and still be only a capture's noise around black.
inline constexpr double kSlightlyNegative = 0.05;

class Environment {
 public:
  // A panorama from width × height linear RGB triples, rows from the top. Components that are
  // negative, not a number or infinite are taken as 0; `badPixels`, when given, receives how
  // many pixels had one, not counting components less than kSlightlyNegative of the mean
  // brightness below zero. Components beyond the colour limit are held to it; `heldPixels`,
  // when given, receives how many pixels (of those not bad) had one. Null, with the reason in
  // `error`, when the sizes do not agree with the pixels or the settings cannot be used.
  static std::optional<Environment> fromPixels(int width, int height, std::vector<float> rgb,
                                               const EnvironmentSettings &settings,
                                               std::string *error = nullptr,
                                               size_t *badPixels = nullptr,
                                               size_t *heldPixels = nullptr);
  // The same colour from every direction (a backdrop colour): a one-pixel panorama.
  // Components below 0 or not finite are taken as 0, those beyond the colour limit held to it.
  static Environment constant(Vec3 colour);

  int width() const { return pyramid_.width(); }
  int height() const { return pyramid_.height(); }
  double intensity() const { return intensity_; }
  double headingDegrees() const { return headingDegrees_; }
  const PanoramaMapping &mapping() const { return mapping_; }

  Vec3 radiance(Vec3 direction) const;
  Vec3 radiance(Vec3 direction, double spread) const;
  // u1 and u2 in [0, 1) (others are clamped): u1 chooses the height (the row, and where in
  // it), u2 the heading; stratify both for less noise. Deterministic.
  EnvironmentSample sample(double u1, double u2) const;
  double pdf(Vec3 direction) const;
  // radiance(direction) and pdf(direction) together, from one look-up of where the direction
  // falls in the panorama.
  EnvironmentSample seen(Vec3 direction) const;
  Vec3 irradiance(Vec3 normal) const;

  // The mean radiance over the sphere.
  Vec3 mean() const { return pyramid_.mean() * intensity_; }
  // ∫ luminance dw over the sphere (of the luminance sampling follows), times the
  // intensity: the environment's weight when choosing among lights.
  double luminanceIntegral() const { return distribution_.luminanceIntegral() * intensity_; }
  // True when every direction is black (no pixel lit, or intensity 0): nothing to sample.
  bool black() const { return distribution_.black() || !(intensity_ > 0); }

  // True when every pixel has the same colour: every direction sees the same radiance,
  // which cosine sampling alone integrates without noise.
  bool uniform() const { return uniform_; }

  // The picture's pixel (x, y), without the intensity; x wraps, y is clamped.
  Vec3 pixel(int x, int y) const { return pyramid_.pixel(x, y); }

 private:
  Environment(int width, int height, std::vector<float> rgb, double intensity,
              double headingDegrees);

  static bool usable(Vec3 d) {
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && !(d == Vec3{});
  }

  double intensity_ = 1, headingDegrees_ = 0;
  bool uniform_ = false;
  PanoramaMapping mapping_;
  PanoramaPyramid pyramid_;
  PanoramaDistribution distribution_;
};

}  // namespace horizel::host
