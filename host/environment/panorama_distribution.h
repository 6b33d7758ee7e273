// Importance sampling of a latitude-longitude panorama by brightness: a piecewise-constant
// distribution over its pixels, with a probability for each pixel in proportion to its
// luminance times its solid angle, and a direction inside the chosen pixel spread evenly
// over the pixel's patch of the sphere. The density per steradian is therefore constant over
// each pixel's patch and in proportion to the pixel's luminance there: bright parts of the
// panorama (a sun) are sampled often, black ones never.
//
// A pixel's luminance (Rec. 709 weights) is taken from the bilinear reconstruction averaged
// over the pixel (its own value 3/4, each neighbour 1/8, per axis), so that every direction
// a bilinear lookup sees as lit has a density above zero, as multiple importance sampling
// and an unbiased estimate need.
//
// Rows are chosen from a marginal distribution over rows, then a pixel from the row's own
// conditional distribution (running sums searched by bisection, narrowed by a guide to each
// table: cdf_guide.h). Sampling and density are
// deterministic and take no lock and no memory: immutable after construction.
//
// Coordinates are the picture's own (panorama_mapping.h, before its heading turns it).
#pragma once

#include <cstdint>
#include <vector>

#include "host/environment/panorama_mapping.h"

namespace horizel::host {

struct PanoramaSample {
  double u = 0.5;       // image coordinate, in [0, 1)
  double cosTheta = 0;  // cosine of the polar angle from +Y (v = acos(cosTheta) / pi)
  double pdf = 0;       // per steradian; 0 when the panorama is black
};

class PanoramaDistribution {
 public:
  // `rgb` holds width × height linear RGB triples, rows from the top, finite and not
  // negative.
  PanoramaDistribution(int width, int height, const std::vector<float> &rgb);

  // True when every pixel is black: nothing to sample, every density 0.
  bool black() const { return !(total_ > 0); }
  // The integral over the sphere of the luminance the distribution is built from.
  double luminanceIntegral() const { return total_; }

  // A point from two numbers in [0, 1) (others are clamped): u1 chooses the row and the
  // polar angle in it, u2 the pixel in the row and the heading in it. Black panorama: the
  // horizon straight ahead, density 0.
  PanoramaSample sample(double u1, double u2) const;
  // Density per steradian of directions at image point p; p.u in [0, 1), p.v in [0, 1].
  double pdf(PanoramaPoint p) const;
  // Probability of choosing pixel (x, y).
  double probability(int x, int y) const;

 private:
  double pixelPdf(int x, int y) const {
    return rowProbability_[size_t(y)] * columnProbability(x, y) / pixelSolidAngle_[size_t(y)];
  }
  double columnProbability(int x, int y) const {
    const float *cdf = &columnCdf_[size_t(y) * size_t(width_ + 1)];
    return double(cdf[x + 1]) - double(cdf[x]);
  }

  int width_ = 0, height_ = 0;
  double total_ = 0;
  std::vector<double> rowCdf_;           // height + 1 entries, 0 to 1
  std::vector<double> rowProbability_;   // per row, rowCdf_ differences
  std::vector<float> columnCdf_;         // per row, width + 1 entries, 0 to 1
  std::vector<uint32_t> rowGuide_;       // the guide to rowCdf_
  std::vector<uint32_t> columnGuide_;    // per row, the guide to its columnCdf_
  std::vector<double> cosEdge_;          // cosine of the polar angle of each row edge
  std::vector<double> pixelSolidAngle_;  // per row, the solid angle of one of its pixels
};

}  // namespace horizel::host
