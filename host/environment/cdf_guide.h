// A guide to a table of running sums from 0 to 1 (a cumulative distribution), so that
// finding the first entry above a number looks at a few entries instead of bisecting the
// whole table: for a number in [k/K, (k+1)/K), that entry lies between the first entries
// above k/K and above (k+1)/K, which the guide keeps. The entry found is the one a search of
// the whole table finds, so sampling by the guide draws exactly what bisection draws.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace horizel::host {

// Buckets of a guide: a power of two, so that k/K and a number's bucket are exact.
inline constexpr size_t kCdfGuideBuckets = 256;
// Entries of a guide: one more than its buckets.
inline constexpr size_t kCdfGuideSize = kCdfGuideBuckets + 1;

// Writes the kCdfGuideSize entries of the guide to the `n` non-decreasing values `cdf`
// (float or double) into `guide`.
template <class T>
void makeCdfGuide(const T *cdf, size_t n, uint32_t *guide) {
  for (size_t k = 0; k < kCdfGuideSize; ++k) {
    const double q = double(k) / double(kCdfGuideBuckets);
    guide[k] = uint32_t(
        std::upper_bound(cdf, cdf + n, q, [](double v, T entry) { return v < double(entry); }) -
        cdf);
  }
}

// The index of the first value of the table `cdf` above `q`, which is in [0, 1), by its
// guide: what std::upper_bound over the whole table gives.
template <class T>
size_t guidedUpperBound(const T *cdf, const uint32_t *guide, double q) {
  const size_t k = size_t(q * double(kCdfGuideBuckets));
  // Nothing in [low, high) above q: the answer is high itself, which upper_bound then gives.
  const size_t low = guide[k], high = guide[k + 1];
  return size_t(std::upper_bound(cdf + low, cdf + high, q,
                                 [](double v, T entry) { return v < double(entry); }) -
                cdf);
}

}  // namespace horizel::host
