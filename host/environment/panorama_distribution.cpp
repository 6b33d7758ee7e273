#include "host/environment/panorama_distribution.h"

#include <algorithm>
#include <cmath>

#include "host/environment/cdf_guide.h"
#include "host/scene/vec3.h"

namespace horizel::host {

namespace {

// Keeps a point inside its pixel by a sliver, so that mapping it to a direction and back
// finds the same pixel (and so the same density) despite rounding.
constexpr double kInside = 1e-7;

double clampUnit(double x) {
  if (!(x > 0)) return 0;  // also NaN
  return std::min(x, std::nextafter(1.0, 0.0));
}

// The luminance of the bilinear reconstruction averaged over each pixel: a 3-tap filter of
// weights 1/8, 3/4, 1/8 along each axis, wrapping around horizontally and holding the top
// and bottom rows.
std::vector<double> pixelLuminance(int w, int h, const std::vector<float> &rgb) {
  std::vector<double> lum(size_t(w) * size_t(h));
  for (size_t i = 0; i < lum.size(); ++i)
    lum[i] = 0.2126 * rgb[i * 3] + 0.7152 * rgb[i * 3 + 1] + 0.0722 * rgb[i * 3 + 2];
  std::vector<double> across(lum.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t row = size_t(y) * size_t(w);
      const int left = x == 0 ? w - 1 : x - 1, right = x + 1 == w ? 0 : x + 1;
      across[row + size_t(x)] = 0.75 * lum[row + size_t(x)] +
                                0.125 * (lum[row + size_t(left)] + lum[row + size_t(right)]);
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int up = std::max(y - 1, 0), down = std::min(y + 1, h - 1);
      lum[size_t(y) * size_t(w) + size_t(x)] =
          0.75 * across[size_t(y) * size_t(w) + size_t(x)] +
          0.125 * (across[size_t(up) * size_t(w) + size_t(x)] +
                   across[size_t(down) * size_t(w) + size_t(x)]);
    }
  return lum;
}

}  // namespace

PanoramaDistribution::PanoramaDistribution(int width, int height, const std::vector<float> &rgb)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  const int w = width_, h = height_;
  const std::vector<double> lum = pixelLuminance(w, h, rgb);
  cosEdge_.resize(size_t(h) + 1);
  for (int y = 0; y <= h; ++y) cosEdge_[size_t(y)] = std::cos(kPi * y / h);
  cosEdge_[0] = 1;
  cosEdge_[size_t(h)] = -1;
  pixelSolidAngle_.resize(size_t(h));
  for (int y = 0; y < h; ++y) {
    // cos(a) - cos(b) = 2 sin((a + b) / 2) sin((b - a) / 2), precise for thin polar rows.
    const double a = kPi * y / h, b = kPi * (y + 1) / h;
    pixelSolidAngle_[size_t(y)] =
        2 * kPi / w * 2 * std::sin(0.5 * (a + b)) * std::sin(0.5 * (b - a));
  }

  columnCdf_.resize(size_t(h) * size_t(w + 1));
  std::vector<double> rowWeight(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    float *cdf = &columnCdf_[size_t(y) * size_t(w + 1)];
    const double *row = &lum[size_t(y) * size_t(w)];
    double sum = 0;
    for (int x = 0; x < w; ++x) sum += row[x];
    rowWeight[size_t(y)] = sum * pixelSolidAngle_[size_t(y)];
    double running = 0;
    cdf[0] = 0;
    for (int x = 0; x < w; ++x) {
      running += row[x];
      // A black row keeps an even distribution, so that it stays well formed; it is never
      // chosen (its row probability is 0).
      cdf[x + 1] = sum > 0 ? float(running / sum) : float(double(x + 1) / w);
    }
    cdf[w] = 1;
  }

  double total = 0;
  for (double r : rowWeight) total += r;
  total_ = total;
  rowCdf_.resize(size_t(h) + 1);
  rowProbability_.resize(size_t(h));
  double running = 0;
  rowCdf_[0] = 0;
  for (int y = 0; y < h; ++y) {
    running += rowWeight[size_t(y)];
    rowCdf_[size_t(y) + 1] = total > 0 ? running / total : double(y + 1) / h;
  }
  rowCdf_[size_t(h)] = 1;
  for (int y = 0; y < h; ++y)
    rowProbability_[size_t(y)] = total > 0 ? rowCdf_[size_t(y) + 1] - rowCdf_[size_t(y)] : 0.0;

  rowGuide_.resize(kCdfGuideSize);
  makeCdfGuide(rowCdf_.data(), rowCdf_.size(), rowGuide_.data());
  columnGuide_.resize(size_t(h) * kCdfGuideSize);
  for (int y = 0; y < h; ++y)
    makeCdfGuide(&columnCdf_[size_t(y) * size_t(w + 1)], size_t(w) + 1,
                 &columnGuide_[size_t(y) * kCdfGuideSize]);
}

PanoramaSample PanoramaDistribution::sample(double u1, double u2) const {
  if (black()) return {};
  u1 = clampUnit(u1);
  u2 = clampUnit(u2);
  // The entry whose interval holds the number: intervals of zero width are never chosen.
  const size_t y = guidedUpperBound(rowCdf_.data(), rowGuide_.data(), u1) - 1;
  const double rowFraction = (u1 - rowCdf_[y]) / (rowCdf_[y + 1] - rowCdf_[y]);
  const float *cdf = &columnCdf_[y * size_t(width_ + 1)];
  const int x = int(guidedUpperBound(cdf, &columnGuide_[y * kCdfGuideSize], u2)) - 1;
  const double columnFraction = (u2 - double(cdf[x])) / (double(cdf[x + 1]) - double(cdf[x]));
  const double fu = std::clamp(columnFraction, kInside, 1 - kInside);
  const double fv = std::clamp(rowFraction, kInside, 1 - kInside);
  PanoramaSample s;
  s.u = (x + fu) / width_;
  // Even in the cosine of the polar angle: even over the pixel's patch of the sphere.
  s.cosTheta = cosEdge_[y] + fv * (cosEdge_[y + 1] - cosEdge_[y]);
  s.pdf = pixelPdf(x, int(y));
  return s;
}

double PanoramaDistribution::pdf(PanoramaPoint p) const {
  if (black() || !std::isfinite(p.u) || !std::isfinite(p.v)) return 0;
  const int x = int(std::clamp(std::floor(p.u * width_), 0.0, double(width_ - 1)));
  const int y = int(std::clamp(std::floor(p.v * height_), 0.0, double(height_ - 1)));
  return pixelPdf(x, y);
}

double PanoramaDistribution::probability(int x, int y) const {
  if (black() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return rowProbability_[size_t(y)] * columnProbability(x, y);
}

}  // namespace horizel::host
