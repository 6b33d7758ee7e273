// "Backdrop" radiosity's estimator: the backdrop colour, or the environment in its place,
// seen from a point over the hemisphere of its normal, cosine-weighted (the mean radiance,
// E / pi), with whatever blocks it and without. The rays are stratified on square grids,
// jittered by a hash of the point, so every thread gets the same answer.
//
// A colour, or an environment of one colour, is sampled by the cosine alone: every ray sees
// the same radiance, so the estimate is exact where nothing blocks. A panorama is sampled
// half by its brightness and half by the cosine, the two combined by multiple importance
// sampling (the balance heuristic): the sun, a few pixels worth a thousand times the sky,
// is found by the first, and the broad sky by the second.
#pragma once

#include <cstdint>

#include "host/environment/environment.h"
#include "host/scene/vec3.h"

namespace horizel::host {

struct SkyLight {
  Vec3 occluded, unoccluded;
  // The light of the surfaces the rays met instead of the sky (bounce light), as the same
  // cosine-weighted average; black where rays only tell whether the sky is open.
  Vec3 surfaces;
};

// What one ray from the point along a direction brings back: how much of the sky behind it
// passes (1 open, 0 where something opaque stands in the way, between for what lets some
// light through), and the light that the surfaces it meets send back along it.
struct SkyRay {
  Vec3 transmit{1, 1, 1};
  Vec3 surfaces;
};

enum class SkySampling {
  Cosine,      // by the cosine alone
  Brightness,  // half by the environment's brightness, half by the cosine, combined
};

// A basis around a unit normal, and the stream of jitter for the point.
class Hemisphere {
 public:
  Hemisphere(Vec3 P, Vec3 normal);
  // The next jittered point of cell (i, j) of a side × side grid over the unit square.
  void next(int i, int j, int side, double &u1, double &u2);
  // A cosine-distributed unit direction for the point (u1, u2).
  Vec3 cosineDirection(double u1, double u2) const;
  Vec3 normal() const { return n_; }

 private:
  Vec3 n_, t_, b_;
  uint64_t h_;
};

// The side of the square grid of `rays` rays (rounded up).
int skyGridSide(int rays);

// The light at P for a surface facing the unit normal `n`, `rays` the budget, from the
// environment `environment`, or the colour `backdrop` without one. The rays of a grid round
// up to a square, as they always have: by the cosine alone, the square of at least `rays`;
// by brightness and cosine, two squares of at least `rays` / 2 each. Black when the
// environment is black (nothing to see, no ray cast). `trace(d, cosine)` says what a ray
// along d brings back (SkyRay); it is asked once for each ray whose light counts, with
// `cosine` true for the rays drawn by the cosine, the only ones whose surfaces' light
// counts: a ray drawn by the sky's brightness stands for the sky alone, so that no light is
// counted twice. Brightness sampling applies to a panorama of more than one colour only.
template <class Trace>
SkyLight skyLightAt(const Environment *environment, Vec3 backdrop, Vec3 P, Vec3 n, int rays,
                    SkySampling sampling, Trace &&trace) {
  if (n == Vec3{} || (environment && environment->black())) return {};
  Hemisphere hemi(P, n);
  // 1. One colour: the fraction of the cosine-weighted hemisphere left open.
  if (!environment || environment->uniform() || sampling == SkySampling::Cosine) {
    const int side = skyGridSide(rays);
    const double count = double(side * side);
    if (environment && !environment->uniform()) {
      // The cosine alone over a panorama: the mean of what the rays see.
      SkyLight sum;
      for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
          double u1, u2;
          hemi.next(i, j, side, u1, u2);
          const Vec3 d = hemi.cosineDirection(u1, u2);
          const Vec3 L = environment->radiance(d);
          sum.unoccluded += L;
          const SkyRay ray = trace(d, true);
          sum.occluded += L * ray.transmit;
          sum.surfaces += ray.surfaces;
        }
      return {sum.occluded / count, sum.unoccluded / count, sum.surfaces / count};
    }
    const Vec3 colour = environment ? environment->radiance({0, 1, 0}) : backdrop;
    Vec3 seen, surfaces;
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        double u1, u2;
        hemi.next(i, j, side, u1, u2);
        const SkyRay ray = trace(hemi.cosineDirection(u1, u2), true);
        seen += ray.transmit;
        surfaces += ray.surfaces;
      }
    return {colour * (seen / count), colour, surfaces / count};
  }
  // 2. A panorama: E = ∫ L cos dw, estimated from both sample sets, each sample weighted by
  // 1 / (its set's count × density + the other's count × density) for its direction.
  const int side = skyGridSide((rays + 1) / 2);
  const double count = double(side * side);
  SkyLight sum;
  auto add = [&](Vec3 d, Vec3 L, double pdfEnvironment, bool cosine) {
    const double c = dot(n, d);
    if (!(c > 0)) return;
    const Vec3 f = L * (c / (count * pdfEnvironment + count * c / kPi));
    sum.unoccluded += f;
    const SkyRay ray = trace(d, cosine);
    sum.occluded += f * ray.transmit;
    sum.surfaces += ray.surfaces;
  };
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      double u1, u2;
      hemi.next(i, j, side, u1, u2);
      const EnvironmentSample s = environment->sample(u1, u2);
      if (s.pdf > 0) add(s.direction, s.radiance, s.pdf, false);
      hemi.next(i, j, side, u1, u2);
      const EnvironmentSample seen = environment->seen(hemi.cosineDirection(u1, u2));
      add(seen.direction, seen.radiance, seen.pdf, true);
    }
  // The cosine-weighted average radiance: E / pi. The surfaces' light, which the cosine's
  // rays alone bring, is their mean.
  return {sum.occluded / kPi, sum.unoccluded / kPi, sum.surfaces / count};
}

}  // namespace horizel::host
