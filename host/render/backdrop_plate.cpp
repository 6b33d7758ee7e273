/*
 * Resamples a picture in two passes, across into an intermediate picture and then down, using
 * lists of source pixels and weights worked out once per axis and shared by every row or column.
 */
#include "host/render/backdrop_plate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace horizel::host {

namespace {

struct Tap {
  int index;
  double weight;
};

// For each of `to` pixels along one axis, the `from` pixels it takes and their weights.
std::vector<std::vector<Tap>> tapsAlong(int from, int to) {
  const double scale = double(from) / double(to);
  // When enlarging, the radius stays 1, which blends neighbouring pixels. Halving 4 pixels to 2
  // gives radius 2: output 0 has its centre at 0.5 and weighs pixels -1 to 2 by 0.25, 0.75, 0.75,
  // 0.25.
  const double radius = std::max(1.0, scale);
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    double total = 0;
    for (int j = int(std::ceil(centre - radius)); j <= int(std::floor(centre + radius)); ++j) {
      const double w = 1.0 - std::fabs(j - centre) / radius;
      if (!(w > 0)) continue;
      // Positions beyond the border count as the edge pixel, which may therefore appear twice.
      taps[size_t(i)].push_back({std::clamp(j, 0, from - 1), w});
      total += w;
    }
    // Weights then sum to 1, so an even colour stays even.
    for (Tap &t : taps[size_t(i)]) t.weight /= total;
  }
  return taps;
}

}  // namespace

Picture fitPlateToFrame(const Picture &plate, int width, int height) {
  Picture out(width, height);
  // Must precede tapsAlong, which divides by the target size.
  if (plate.width <= 0 || plate.height <= 0 || width <= 0 || height <= 0) return out;
  const auto across = tapsAlong(plate.width, width), down = tapsAlong(plate.height, height);
  // 1. Across, row by row of the plate.
  Picture rows(width, plate.height);
  for (int y = 0; y < plate.height; ++y)
    for (int x = 0; x < width; ++x) {
      Vec3 c;
      for (const Tap &t : across[size_t(x)]) c += plate.at(t.index, y) * t.weight;
      rows.set(x, y, c);
    }
  // 2. Down, column by column.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Vec3 c;
      for (const Tap &t : down[size_t(y)]) c += rows.at(x, t.index) * t.weight;
      out.set(x, y, c);
    }
  return out;
}

}  // namespace horizel::host
