#include "host/environment/cdf_guide.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace horizel::host {
namespace {

// The guided search must find what bisection of the whole table finds for every number,
// including numbers exactly on a bucket's edge and tables whose runs of equal entries (black
// pixels: intervals of zero width) straddle those edges.
template <class T>
void expectSameAsBisection(const std::vector<T> &cdf) {
  std::vector<uint32_t> guide(kCdfGuideSize);
  makeCdfGuide(cdf.data(), cdf.size(), guide.data());
  std::vector<double> numbers;
  for (size_t k = 0; k < kCdfGuideBuckets; ++k) {
    const double edge = double(k) / kCdfGuideBuckets;
    numbers.push_back(edge);
    if (k > 0) numbers.push_back(std::nextafter(edge, 0.0));
    numbers.push_back(std::nextafter(edge, 1.0));
  }
  for (const T entry : cdf)
    if (double(entry) < 1) numbers.push_back(double(entry));
  numbers.push_back(std::nextafter(1.0, 0.0));
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) numbers.push_back(unit(random));
  for (const double q : numbers) {
    const size_t expected =
        size_t(std::upper_bound(cdf.begin(), cdf.end(), q,
                                [](double v, T entry) { return v < double(entry); }) -
               cdf.begin());
    ASSERT_EQ(guidedUpperBound(cdf.data(), guide.data(), q), expected) << "q " << q;
  }
}

TEST(CdfGuide, FindsTheEntryBisectionFinds) {
  // Even steps; a table far shorter than the guide; one far longer.
  std::vector<double> even(65), tiny{0, 1}, many(5001);
  for (size_t i = 0; i < even.size(); ++i) even[i] = double(i) / 64;
  for (size_t i = 0; i < many.size(); ++i) many[i] = double(i) / 5000;
  expectSameAsBisection(even);
  expectSameAsBisection(tiny);
  expectSameAsBisection(many);

  // A bright pixel among black ones, and runs of equal entries sitting on bucket edges.
  std::vector<float> spike{0, 0, 0, 0, 0.999f, 0.999f, 1, 1, 1};
  std::vector<float> steps(1001);
  for (size_t i = 0; i < steps.size(); ++i) steps[i] = float(double(i / 40) * 40 / 1000);
  steps.back() = 1;
  expectSameAsBisection(spike);
  expectSameAsBisection(steps);

  // Uneven sums, as a panorama's rows give.
  std::mt19937 random(3);
  std::exponential_distribution<double> brightness(1.0);
  std::vector<double> sums(2049);
  double total = 0;
  std::vector<double> weights(2048);
  for (double &w : weights) total += (w = std::pow(brightness(random), 4));
  double running = 0;
  for (size_t i = 0; i < weights.size(); ++i) sums[i + 1] = (running += weights[i]) / total;
  sums.back() = 1;
  expectSameAsBisection(sums);
}

}  // namespace
}  // namespace horizel::host
