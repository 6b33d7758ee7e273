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
// `environment`, or the colour `backdrop` without one. The rays of a grid round up to
// a square, as they always have: by the cosine alone, the square of at least `rays`; by
// brightness and cosine, two squares of at least `rays` / 2 each. Black when the
// environment is black (nothing to see, no ray cast). `open(d)` says whether a ray
// along d leaves P unblocked; it is asked once for each ray whose light counts.
// Brightness sampling applies to a panorama of more than one colour only.
template <class Open>
SkyLight skyLightAt(const Environment *environment, Vec3 backdrop, Vec3 P, Vec3 n, int rays,
                    SkySampling sampling, Open &&open) {
  if (n == Vec3{} || (environment && environment->black())) return {};
  Hemisphere hemi(P, n);
  // 1. One colour: the fraction of the cosine-weighted hemisphere left open.
  if (!environment || environment->uniform() || sampling == SkySampling::Cosine) {
    const int side = skyGridSide(rays);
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
          if (open(d)) sum.occluded += L;
        }
      const double count = double(side * side);
      return {sum.occluded / count, sum.unoccluded / count};
    }
    const Vec3 colour = environment ? environment->radiance({0, 1, 0}) : backdrop;
    int seen = 0;
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        double u1, u2;
        hemi.next(i, j, side, u1, u2);
        if (open(hemi.cosineDirection(u1, u2))) ++seen;
      }
    return {colour * (double(seen) / double(side * side)), colour};
  }
  // 2. A panorama: E = ∫ L cos dw, estimated from both sample sets, each sample weighted by
  // 1 / (its set's count × density + the other's count × density) for its direction.
  const int side = skyGridSide((rays + 1) / 2);
  const double count = double(side * side);
  SkyLight sum;
  auto add = [&](Vec3 d, Vec3 L, double pdfEnvironment) {
    const double c = dot(n, d);
    if (!(c > 0)) return;
    const Vec3 f = L * (c / (count * pdfEnvironment + count * c / kPi));
    sum.unoccluded += f;
    if (open(d)) sum.occluded += f;
  };
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      double u1, u2;
      hemi.next(i, j, side, u1, u2);
      const EnvironmentSample s = environment->sample(u1, u2);
      if (s.pdf > 0) add(s.direction, s.radiance, s.pdf);
      hemi.next(i, j, side, u1, u2);
      const Vec3 d = hemi.cosineDirection(u1, u2);
      add(d, environment->radiance(d), environment->pdf(d));
    }
  // The cosine-weighted average radiance: E / pi.
  return {sum.occluded / kPi, sum.unoccluded / kPi};
}

}  // namespace horizel::host
