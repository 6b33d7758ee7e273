// A latitude-longitude panorama's pixels with a box-filtered mip pyramid, for lookups in a
// direction: a point sample (bilinear) and an average over a cone of directions whose cost
// does not grow with the cone.
//
// Each level halves both sides of the one before (rounding up) until one texel is left. A
// texel of every level is the average of the radiance over its patch of the sphere weighted
// by solid angle (rows near the poles cover less of the sphere than rows at the horizon), so
// the last level holds the panorama's mean over the sphere. Rows whose cone footprints can
// span many texels (those near the poles, where a row is short) also keep running sums, so a
// long stretch of such a row is added up from two of them.
//
// Image coordinates are those of panorama_mapping.h: u periodic (the picture wraps around
// horizontally), v clamped to the top and bottom rows.
//
// Immutable after construction: every lookup is a const function that allocates nothing and
// takes no lock, so any number of threads may read at once.
#pragma once

#include <cstdint>
#include <vector>

#include "host/environment/panorama_mapping.h"
#include "host/scene/vec3.h"

namespace horizel::host {

class PanoramaPyramid {
 public:
  // `rgb` holds width × height linear RGB triples, row by row from the top, finite and not
  // negative (the caller cleans them and holds them to the colour limit). width and height
  // are at least 1.
  PanoramaPyramid(int width, int height, std::vector<float> rgb);

  int width() const { return levels_[0].width; }
  int height() const { return levels_[0].height; }
  int levelCount() const { return int(levels_.size()); }
  int levelWidth(int level) const { return levels_[size_t(level)].width; }
  int levelHeight(int level) const { return levels_[size_t(level)].height; }

  // Pixel (x, y) of the picture: x wraps around, y is clamped to the top and bottom rows.
  Vec3 pixel(int x, int y) const;
  // The picture's pixels (level 0), row by row from the top.
  const std::vector<float> &pixels() const { return levels_[0].rgb; }
  // The solid-angle weighted mean over the whole sphere.
  Vec3 mean() const { return texel(levels_.back(), 0, 0); }

  // Bilinear interpolation between the four pixel centres around (u, v).
  Vec3 bilinear(PanoramaPoint p) const;

  // The radiance averaged over the cone of full apex angle `spread` radians around the
  // direction at `centre`: the bilinear picture of a level averaged, by solid angle, over
  // the box of image coordinates that holds the cone (coneBox). The level is chosen by the
  // cone's size in pixels (its angular size over a pixel's, along the picture's finer axis)
  // so that the box spans one to two of its texels; the two levels around that size are
  // blended, so results change smoothly with the spread. A spread of 0 (or NaN) is the
  // bilinear value; 2·pi or more the mean. Near a pole the box is wide in u (a cone round a
  // pole becomes the polar cap that holds it), so the average is blurrier there.
  // `texelsRead`, when given, is increased by the number of texels (and running sums) read.
  Vec3 filtered(PanoramaPoint centre, double spread, int *texelsRead = nullptr) const;

  // Longest run of texels in one row that a filtered lookup adds up one by one; longer runs
  // use the row's running sums. Rows keep running sums where a cone that chooses their
  // level can span more than this (near the poles), so no lookup adds up many more.
  static constexpr int kDirectRun = 16;

 private:
  struct Level {
    int width = 0, height = 0;
    std::vector<float> rgb;
    std::vector<double> rowSum;     // per row, the RGB sum of its texels
    std::vector<int64_t> prefixAt;  // per row, where its running sums start, or -1
    // Running sums: width + 1 RGB triples per such row, in double precision, so that the
    // difference of two (a run of dim texels after a bright one) keeps the run's light.
    std::vector<double> prefix;
  };

  static Vec3 texel(const Level &l, int x, int y) {
    const float *p = &l.rgb[(size_t(y) * size_t(l.width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }
  static void addRunningSums(Level &level);
  // The sum of `count` texels of row y from texel `first` on (wrapping around).
  static Vec3 texelRun(const Level &l, int y, int64_t first, int64_t count, int *texelsRead);
  // Row y, interpolated linearly between texel centres (wrapping around), averaged over
  // [a, b) in texel units (0 <= a < width, a <= b <= a + width).
  static Vec3 rowAverage(const Level &l, int y, double a, double b, int *texelsRead);
  // The picture of a level, interpolated linearly between texel centres, averaged over the
  // box by solid angle.
  Vec3 boxOnLevel(int level, const PanoramaBox &box, PanoramaPoint centre, int *texelsRead) const;

  std::vector<Level> levels_;  // level 0 is the picture
};

}  // namespace horizel::host
