#include "host/environment/panorama_pyramid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace horizel::host {

namespace {

// Solid angle, over 2·pi, of the band of polar angles between v = a and v = b (a <= b):
// cos(pi·a) - cos(pi·b), written so that thin bands near the poles keep their precision.
double bandWeight(double a, double b) {
  return 2 * std::sin(0.5 * kPi * (a + b)) * std::sin(0.5 * kPi * (b - a));
}

// The next level: both sides halved, rounding up. Columns are averaged by their overlap,
// rows by the solid angle of their overlap, so a texel is the solid-angle mean of its patch.
void halve(int srcW, int srcH, const std::vector<float> &src, int dstW, int dstH,
           std::vector<float> &dst) {
  // Columns first: overlaps counted in units of 1/dstW of a source texel, so they are exact.
  std::vector<double> cols(size_t(dstW) * size_t(srcH) * 3, 0.0);
  for (int y = 0; y < srcH; ++y)
    for (int i = 0; i < dstW; ++i) {
      const int64_t lo = int64_t(i) * srcW, hi = int64_t(i + 1) * srcW;
      double sum[3] = {0, 0, 0};
      for (int64_t x = lo / dstW; x < srcW && x * dstW < hi; ++x) {
        const int64_t w = std::min(hi, (x + 1) * dstW) - std::max(lo, x * dstW);
        if (w <= 0) continue;
        const float *p = &src[(size_t(y) * size_t(srcW) + size_t(x)) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += double(w) * p[c];
      }
      double *q = &cols[(size_t(y) * size_t(dstW) + size_t(i)) * 3];
      for (int c = 0; c < 3; ++c) q[c] = sum[c] / srcW;
    }
  dst.assign(size_t(dstW) * size_t(dstH) * 3, 0.0f);
  for (int j = 0; j < dstH; ++j) {
    const double lo = double(j) / dstH, hi = double(j + 1) / dstH;
    const int first = int(int64_t(j) * srcH / dstH);
    const int end = int((int64_t(j + 1) * srcH + dstH - 1) / dstH);
    for (int i = 0; i < dstW; ++i) {
      double sum[3] = {0, 0, 0}, total = 0;
      for (int y = first; y < std::min(end, srcH); ++y) {
        const double w =
            bandWeight(std::max(lo, double(y) / srcH), std::min(hi, double(y + 1) / srcH));
        if (!(w > 0)) continue;
        const double *p = &cols[(size_t(y) * size_t(dstW) + size_t(i)) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
        total += w;
      }
      float *q = &dst[(size_t(j) * size_t(dstW) + size_t(i)) * 3];
      for (int c = 0; c < 3; ++c) q[c] = total > 0 ? float(sum[c] / total) : 0.0f;
    }
  }
}

// Rounding in running sums can leave a hair below zero.
Vec3 clampBlack(Vec3 c) {
  return {std::max(c.x, 0.0), std::max(c.y, 0.0), std::max(c.z, 0.0)};
}

// x moved into [0, n) by whole periods.
double wrapInto(double x, int n) {
  double r = std::fmod(x, double(n));
  if (r < 0) r += n;
  return r >= n ? 0.0 : r;
}

}  // namespace

PanoramaPyramid::PanoramaPyramid(int width, int height, std::vector<float> rgb) {
  Level base;
  base.width = std::max(width, 1);
  base.height = std::max(height, 1);
  base.rgb = std::move(rgb);
  base.rgb.resize(size_t(base.width) * size_t(base.height) * 3, 0.0f);
  levels_.push_back(std::move(base));
  while (levels_.back().width > 1 || levels_.back().height > 1) {
    const Level &prev = levels_.back();
    Level next;
    next.width = (prev.width + 1) / 2;
    next.height = (prev.height + 1) / 2;
    halve(prev.width, prev.height, prev.rgb, next.width, next.height, next.rgb);
    levels_.push_back(std::move(next));
  }
  for (Level &level : levels_) addRunningSums(level);
}

void PanoramaPyramid::addRunningSums(Level &l) {
  const int w = l.width, h = l.height;
  l.rowSum.assign(size_t(h) * 3, 0.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        l.rowSum[size_t(y) * 3 + size_t(c)] +=
            l.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
  l.prefixAt.assign(size_t(h), -1);
  if (w <= kDirectRun) return;
  // The widest cone a lookup takes on this level (see filtered(): one to two texels along
  // the picture's finer axis, with room for the rounding of the level's size).
  const double rMax = 1.5 * std::min(kPi / h, 2 * kPi / w);
  for (int y = 0; y < h; ++y) {
    // The cone's centre lies within its radius (or half a texel) of the row.
    const double reach = std::max(rMax, 0.5 * kPi / h);
    const double top = kPi * y / h - reach, bottom = kPi * (y + 1) / h + reach;
    const double sinMin =
        (top <= 0 || bottom >= kPi) ? 0.0 : std::min(std::sin(top), std::sin(bottom));
    const bool long_run =
        sinMin <= std::sin(rMax) || w * std::asin(std::sin(rMax) / sinMin) / kPi + 2 > kDirectRun;
    if (!long_run) continue;
    l.prefixAt[size_t(y)] = int64_t(l.prefix.size());
    double sum[3] = {0, 0, 0};
    for (int x = 0; x <= w; ++x) {
      for (int c = 0; c < 3; ++c) l.prefix.push_back(sum[c]);
      if (x == w) break;
      for (int c = 0; c < 3; ++c)
        sum[c] += l.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
    }
  }
}

Vec3 PanoramaPyramid::pixel(int x, int y) const {
  const Level &l = levels_[0];
  x %= l.width;
  if (x < 0) x += l.width;
  return texel(l, x, std::clamp(y, 0, l.height - 1));
}

Vec3 PanoramaPyramid::bilinear(PanoramaPoint p) const {
  const Level &l = levels_[0];
  const double u = std::isfinite(p.u) ? p.u - std::floor(p.u) : 0.0;
  const double v = std::isfinite(p.v) ? p.v : 0.0;
  const double x = u * l.width - 0.5;
  const double y = std::clamp(v * l.height - 0.5, 0.0, double(l.height - 1));
  int x0 = int(std::floor(x));
  const double fx = x - x0;
  if (x0 < 0) x0 += l.width;
  if (x0 >= l.width) x0 -= l.width;
  const int x1 = x0 + 1 == l.width ? 0 : x0 + 1;
  const int y0 = int(y);
  const double fy = y - y0;
  const int y1 = std::min(y0 + 1, l.height - 1);
  return (texel(l, x0, y0) * (1 - fx) + texel(l, x1, y0) * fx) * (1 - fy) +
         (texel(l, x0, y1) * (1 - fx) + texel(l, x1, y1) * fx) * fy;
}

Vec3 PanoramaPyramid::texelRun(const Level &l, int y, int64_t first, int64_t count,
                               int *texelsRead) {
  const int w = l.width;
  const float *row = &l.rgb[size_t(y) * size_t(w) * 3];
  const int64_t start = ((first % w) + w) % w;
  if (count > kDirectRun && l.prefixAt[size_t(y)] >= 0) {
    const double *sums = &l.prefix[size_t(l.prefixAt[size_t(y)])];
    const int64_t whole = count / w, rest = count % w;
    auto sumTo = [&](int64_t i, int c) { return sums[size_t(i) * 3 + size_t(c)]; };
    double out[3];
    for (int c = 0; c < 3; ++c) {
      const double part = start + rest <= w
                              ? sumTo(start + rest, c) - sumTo(start, c)
                              : sumTo(w, c) - sumTo(start, c) + sumTo(start + rest - w, c);
      out[c] = double(whole) * sumTo(w, c) + part;
    }
    if (texelsRead) *texelsRead += 3;
    return {out[0], out[1], out[2]};
  }
  double sum[3] = {0, 0, 0};
  int64_t x = start;
  for (int64_t k = 0; k < count; ++k) {
    for (int c = 0; c < 3; ++c) sum[c] += row[size_t(x) * 3 + size_t(c)];
    if (++x == w) x = 0;
  }
  if (texelsRead) *texelsRead += int(count);
  return {sum[0], sum[1], sum[2]};
}

Vec3 PanoramaPyramid::rowAverage(const Level &l, int y, double a, double b, int *texelsRead) {
  const int w = l.width;
  auto at = [&](int64_t i) { return texel(l, int(((i % w) + w) % w), y); };
  // Texel i's centre is at i + 0.5; between centres the row is interpolated linearly.
  const double xa = a - 0.5, xb = b - 0.5;
  const int64_t ia = int64_t(std::floor(xa)), ib = int64_t(std::floor(xb));
  const double ta = xa - double(ia), tb = xb - double(ib);
  const Vec3 va = at(ia), vaNext = at(ia + 1);
  if (texelsRead) *texelsRead += 2;
  if (!(b - a > 1e-9)) return va * (1 - ta) + vaNext * ta;  // a point
  const Vec3 vb = at(ib), vbNext = at(ib + 1);
  if (texelsRead) *texelsRead += 2;
  // ∫ from a to b: the trapezoids between the centres from ia to ib, then the parts of the
  // first and last intervals before a and after b taken away and added.
  const Vec3 sum = texelRun(l, y, ia, ib - ia, texelsRead) + (vb - va) * 0.5 + vb * tb +
                   (vbNext - vb) * (0.5 * tb * tb) - va * ta - (vaNext - va) * (0.5 * ta * ta);
  return sum / (b - a);
}

Vec3 PanoramaPyramid::boxOnLevel(int level, const PanoramaBox &box, PanoramaPoint centre,
                                 int *texelsRead) const {
  const Level &l = levels_[size_t(level)];
  const int w = l.width, h = l.height;
  const bool whole = box.wholeCircle || box.uHigh - box.uLow >= 1;
  const double a = whole ? 0.0 : wrapInto(box.uLow * w, w);
  const double b = whole ? double(w) : a + (box.uHigh - box.uLow) * w;
  // A row averaged over the box's headings.
  auto rowValue = [&](int y) {
    if (!whole) return rowAverage(l, y, a, b, texelsRead);
    if (texelsRead) ++*texelsRead;
    return Vec3(&l.rowSum[size_t(y) * 3]) / w;
  };
  // Down the picture the rows are interpolated linearly between their centres (and held
  // beyond the first and last), and averaged over the box's polar angles by solid angle.
  const double vLow = std::clamp(box.vLow, 0.0, 1.0), vHigh = std::clamp(box.vHigh, vLow, 1.0);
  if (!(vHigh - vLow > 1e-12)) {  // a point
    const double y = std::clamp(centre.v * h - 0.5, 0.0, double(h - 1));
    const int y0 = int(y);
    const double f = y - y0;
    const Vec3 top = rowValue(y0);
    return f > 0 && y0 + 1 < h ? top * (1 - f) + rowValue(y0 + 1) * f : top;
  }
  // Segment k runs from row k's centre to row k + 1's; segment -1 from the top edge to row
  // 0's centre, segment h - 1 from row h - 1's centre to the bottom edge.
  const int kFirst = std::clamp(int(std::floor(vLow * h - 0.5)), -1, h - 1);
  const int kLast = std::clamp(int(std::floor(vHigh * h - 0.5)), kFirst, h - 1);
  Vec3 sum;
  double total = 0;
  int have = -2;  // the row whose value `next` holds
  Vec3 next;
  for (int k = kFirst; k <= kLast; ++k) {
    const int upper = std::max(k, 0), lower = std::min(k + 1, h - 1);
    const Vec3 top = have == upper ? next : rowValue(upper);
    const Vec3 bottom = lower == upper ? top : rowValue(lower);
    next = bottom;
    have = lower;
    const double thetaTop = kPi * std::max(0.0, (k + 0.5) / h);
    const double thetaBottom = kPi * std::min(1.0, (k + 1.5) / h);
    const double t0 = std::max(kPi * vLow, thetaTop), t1 = std::min(kPi * vHigh, thetaBottom);
    if (!(t1 > t0)) continue;
    // ∫ sin θ dθ and ∫ (θ - thetaTop) sin θ dθ over t0..t1.
    const double band = 2 * std::sin(0.5 * (t0 + t1)) * std::sin(0.5 * (t1 - t0));
    sum += top * band;
    total += band;
    if (lower != upper) {
      const double moment = (t0 - thetaTop) * std::cos(t0) - (t1 - thetaTop) * std::cos(t1) +
                            std::sin(t1) - std::sin(t0);
      sum += (bottom - top) * (moment / (thetaBottom - thetaTop));
    }
  }
  if (!(total > 0)) return rowValue(std::clamp(int(centre.v * h), 0, h - 1));
  return sum / total;
}

Vec3 PanoramaPyramid::filtered(PanoramaPoint centre, double spread, int *texelsRead) const {
  spread = std::isnan(spread) ? 0.0 : std::fabs(spread);
  if (spread >= 2 * kPi) {
    if (texelsRead) ++*texelsRead;
    return mean();
  }
  const PanoramaBox cone = coneBox(centre, spread);
  // The cone's size in pixels along the picture's finer axis.
  const double pixels = std::max(spread * height() / kPi, spread * width() / (2 * kPi));
  const double lf = pixels > 1 ? std::log2(pixels) : 0.0;
  const int top = levelCount() - 1;
  const int l0 = std::min(int(lf), top);
  const Vec3 near = boxOnLevel(l0, cone, centre, texelsRead);
  const double f = lf - l0;
  if (l0 >= top || !(f > 0)) return clampBlack(near);
  const Vec3 far = boxOnLevel(l0 + 1, cone, centre, texelsRead);
  return clampBlack(near * (1 - f) + far * f);
}

}  // namespace horizel::host
