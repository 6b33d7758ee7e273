#include "host/textures/patterns.h"

#include <algorithm>
#include <cmath>

namespace horizel::host {

namespace {

// Integral from 0 to x of the odd-cell indicator of unit cells.
double oddIntegral(double x) {
  double y = 0.5 * x;
  double k = std::floor(y);
  return k + std::max(0.0, 2.0 * (y - k) - 1.0);
}

// Integral from 0 to x of the indicator of lines of width `lw` centred on the integers.
double lineIntegral(double x, double lw) {
  double s = x + 0.5 * lw;
  double k = std::floor(s);
  return k * lw + std::min(s - k, lw) - 0.5 * lw;
}

}  // namespace

double filteredOddFraction(double x, double width) {
  if (!std::isfinite(x) || std::isnan(width) || std::fabs(width) > 1e9) return 0.5;
  width = std::fabs(width);
  if (width < 1e-7) return std::fmod(std::floor(x), 2.0) != 0.0 ? 1.0 : 0.0;
  return (oddIntegral(x + 0.5 * width) - oddIntegral(x - 0.5 * width)) / width;
}

double filteredLineFraction(double x, double width, double lineWidth) {
  lineWidth = std::clamp(std::isnan(lineWidth) ? 0.0 : lineWidth, 0.0, 1.0);
  if (!std::isfinite(x) || std::isnan(width) || std::fabs(width) > 1e9) return lineWidth;
  width = std::fabs(width);
  if (width < 1e-7) {
    double s = x + 0.5 * lineWidth;
    return s - std::floor(s) < lineWidth ? 1.0 : 0.0;
  }
  return (lineIntegral(x + 0.5 * width, lineWidth) - lineIntegral(x - 0.5 * width, lineWidth)) /
         width;
}

}  // namespace horizel::host
