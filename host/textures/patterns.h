// Box-filtered checker and grid patterns: the fraction of a footprint that falls in odd
// cells or on grid lines, computed exactly from the patterns' integrals, so that a wide
// footprint sees the pattern's average instead of aliasing.
#pragma once

namespace horizel::host {

// The fraction of a box of `width` around `x` that lies in odd unit cells, and that lies on
// grid lines of `lineWidth` centred on the integers.
double filteredOddFraction(double x, double width);
double filteredLineFraction(double x, double width, double lineWidth);

}  // namespace horizel::host
