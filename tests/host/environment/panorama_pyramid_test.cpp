// The panorama's mip pyramid: levels weighted by solid angle, bilinear lookups, and filtered
// lookups over cones whose cost does not grow with the cone.
#include "host/environment/panorama_pyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "panorama_map.h"

namespace horizel::host {
namespace {

// The direction through the centre of pixel (x, y) at heading 0.
Vec3 centreOf(int x, int y, int w, int h) {
  return PanoramaMapping().direction((x + 0.5) / w, (y + 0.5) / h);
}

std::vector<float> noiseMap(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<float> rgb(size_t(w) * size_t(h) * 3);
  for (float &v : rgb) v = unit(rng);
  return rgb;
}

TEST(PanoramaPyramid, LevelsKeepTheMeanOverTheSphere) {
  // Sizes halve, rounding up, to one texel.
  const PanoramaPyramid odd(5, 3, std::vector<float>(5 * 3 * 3, 1.0f));
  ASSERT_EQ(odd.levelCount(), 4);
  const int sizes[][2] = {{5, 3}, {3, 2}, {2, 1}, {1, 1}};
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(odd.levelWidth(l), sizes[l][0]) << "level " << l;
    EXPECT_EQ(odd.levelHeight(l), sizes[l][1]) << "level " << l;
  }
  EXPECT_EQ(PanoramaPyramid(1024, 512, std::vector<float>(1024 * 512 * 3)).levelCount(), 11);

  // The mean weighs each row by its solid angle: a lit row near a pole counts for little.
  struct Case {
    int w, h;
    int litRowsFromTop;  // rows lit from the top
    double mean;
  };
  const Case cases[] = {
      {8, 4, 2, 0.5},                              // the upper hemisphere
      {16, 8, 1, (1 - std::cos(kPi / 8)) / 2},     // a polar cap
      {5, 3, 1, (1 - std::cos(kPi / 3)) / 2},      // sizes that do not halve evenly
      {7, 5, 3, (1 - std::cos(3 * kPi / 5)) / 2},  //
      {1, 9, 4, (1 - std::cos(4 * kPi / 9)) / 2},  // a single column
      {2048, 1, 1, 1.0},                           // a single row
  };
  for (const Case &c : cases) {
    const PanoramaPyramid p(c.w, c.h, mapOf(c.w, c.h, [&](int, int y) {
                              return y < c.litRowsFromTop ? Vec3{1, 2, 3} : Vec3{};
                            }));
    const Vec3 m = p.mean();
    EXPECT_NEAR(m.x, c.mean, 1e-6) << c.w << "x" << c.h;
    EXPECT_NEAR(m.z, 3 * c.mean, 3e-6) << c.w << "x" << c.h;
  }
  // Columns all weigh the same.
  const PanoramaPyramid column(8, 4, mapOf(8, 4, [](int x, int) {
                                 return Vec3{x == 3 ? 8.0 : 0.0, 0, 0};
                               }));
  EXPECT_NEAR(column.mean().x, 1.0, 1e-6);
}

TEST(PanoramaPyramid, BilinearBetweenPixelCentresWrapsAndClamps) {
  // 4 × 2 pixels: value 10·y + x + 1.
  const PanoramaPyramid p(4, 2, mapOf(4, 2, [](int x, int y) {
                            const double v = 10 * y + x + 1;
                            return Vec3{v, 2 * v, -v + 100};
                          }));
  struct Case {
    double u, v, expected;
  };
  const Case cases[] = {
      {0.125, 0.25, 1},   {0.375, 0.75, 12},                // pixel centres
      {0.25, 0.25, 1.5},  {0.125, 0.5, 6},                  // half way across and down
      {0.25, 0.5, 6.5},                                     // between four pixels
      {0.0, 0.25, 2.5},   {0.9999999, 0.25, 2.5 + 1.2e-6},  // across the edge: pixels 3 and 0
      {0.875, 0.75, 14},  {0.9375, 0.75, 13.25},  // a quarter of the way from pixel 3 to 0
      {0.125, 0.0, 1},    {0.625, 1.0, 13},       // held at the top and bottom rows
      {0.0, 0.0, 2.5},    {1.125, 0.25, 1},       // u is periodic
      {-0.875, 0.75, 11},
  };
  for (const Case &c : cases) {
    const Vec3 got = p.bilinear({c.u, c.v});
    EXPECT_NEAR(got.x, c.expected, 1e-5) << "u " << c.u << ", v " << c.v;
    EXPECT_NEAR(got.y, 2 * c.expected, 2e-5) << "u " << c.u << ", v " << c.v;
    EXPECT_NEAR(got.z, 100 - c.expected, 1e-5) << "u " << c.u << ", v " << c.v;
  }
  EXPECT_EQ(p.pixel(-1, 5), Vec3(14, 28, 86));  // x wraps, y is held
}

TEST(PanoramaPyramid, ConstantStaysConstantUnderEveryCone) {
  const Vec3 c{0.25, 1.5, 1000};
  const double spreads[] = {0, 1e-9, 1e-3, 0.01,    0.1, 0.5,          1,    2,
                            3, kPi,  6,    2 * kPi, 100, std::nan(""), -0.3, INFINITY};
  const int sizes[][2] = {{1, 1}, {3, 2}, {2, 7}, {64, 32}, {1024, 512}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  for (auto [w, h] : sizes) {
    const PanoramaPyramid p(w, h, mapOf(w, h, [&](int, int) { return c; }));
    for (double spread : spreads)
      for (double v : {0.0, 1e-6, 0.003, 0.3, 0.5, 0.999, 1.0}) {
        const PanoramaPoint at{unit(rng), v};
        const Vec3 got = p.filtered(at, spread);
        ASSERT_NEAR(got.x, c.x, 1e-6 * c.x)
            << w << "x" << h << ", spread " << spread << ", v " << v;
        ASSERT_NEAR(got.y, c.y, 1e-6 * c.y)
            << w << "x" << h << ", spread " << spread << ", v " << v;
        ASSERT_NEAR(got.z, c.z, 1e-6 * c.z)
            << w << "x" << h << ", spread " << spread << ", v " << v;
      }
  }
}

// A cone of no size is the bilinear value, anywhere (near the poles too).
TEST(PanoramaPyramid, PointConeIsBilinear) {
  const int w = 64, h = 32;
  const PanoramaPyramid p(w, h, noiseMap(w, h, 11));
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 2000; ++i) {
    const PanoramaPoint at{unit(rng), i % 10 == 0 ? 0.01 * unit(rng) : unit(rng)};
    for (double spread : {0.0, 1e-12, std::nan("")}) {
      const Vec3 want = p.bilinear(at), got = p.filtered(at, spread);
      ASSERT_NEAR(got.x, want.x, 1e-6) << "u " << at.u << ", v " << at.v << ", spread " << spread;
      ASSERT_NEAR(got.z, want.z, 1e-6) << "u " << at.u << ", v " << at.v << ", spread " << spread;
    }
  }
}

// Over a function that is linear in the direction, L(d) = a + b·d, the average over a cone
// of half-angle r is a + (b·axis)(1 + cos r)/2. The filtered lookup averages over a box of
// image coordinates that holds the cone, on a mip level whose texels reach somewhat beyond
// it, so it blurs more than the cone: by about r² of |b| at the horizon, more near a pole,
// where the box of headings is wide (and a cone round the pole becomes the polar cap that
// holds it). A lookup in the wrong place (a mirrored or shifted picture, a wrong row) is off
// by far more.
TEST(PanoramaPyramid, ConeAverageOfALinearFunction) {
  const int w = 512, h = 256;
  const double a = 1;
  const Vec3 b{0.3, 0.5, -0.4};
  const PanoramaPyramid p(w, h, mapOf(w, h, [&](int x, int y) {
                            return Vec3{a + dot(b, centreOf(x, y, w, h)), 0, 0};
                          }));
  const PanoramaMapping mapping;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  double worst = 0;
  const double pixel = kPi / h;
  for (double spread : {pixel, 4 * pixel, 0.05, 0.2, 0.6}) {
    const double r = spread / 2;
    for (int i = 0; i < 400; ++i) {
      const PanoramaPoint at{unit(rng), i < 40 ? 0.02 * unit(rng) : unit(rng)};
      const Vec3 axis = mapping.direction(at.u, at.v);
      const double want = a + dot(b, axis) * (1 + std::cos(r)) / 2;
      const double got = p.filtered(at, spread).x;
      const double sinTheta = std::sin(kPi * at.v);
      const double blur = sinTheta > r ? 3 * r * r + r * r / sinTheta : 2 * r;
      const double allowed = length(b) * (blur + 2 * pixel * pixel);
      ASSERT_NEAR(got, want, allowed) << "u " << at.u << ", v " << at.v << ", spread " << spread;
      worst = std::max(worst, std::fabs(got - want) / allowed);
    }
  }
  RecordProperty("worst_error_over_allowance", std::to_string(worst));
}

// Far away (a wide cone) a noisy picture is calm, and the result changes smoothly with the
// direction and with the spread (no jumps where the lookup moves to another level).
TEST(PanoramaPyramid, WideConesAreCalmAndSmooth) {
  const int w = 256, h = 128;
  const PanoramaPyramid p(w, h, noiseMap(w, h, 17));
  std::mt19937 rng(19);
  std::uniform_real_distribution<double> unit(0, 1);
  const double pixel = kPi / h;
  for (int i = 0; i < 300; ++i) {
    const PanoramaPoint at{unit(rng), 0.1 + 0.8 * unit(rng)};
    // Point samples swing over the whole range; a cone of 16 pixels holds ~200 of them.
    const Vec3 wide = p.filtered(at, 16 * pixel);
    ASSERT_NEAR(wide.x, 0.5, 0.12) << "u " << at.u << ", v " << at.v;
    const Vec3 nudged = p.filtered({at.u + 0.1 / w, at.v + 0.1 / h}, 16 * pixel);
    ASSERT_NEAR(nudged.x, wide.x, 0.02) << "u " << at.u << ", v " << at.v;
  }
  // Sweeping the spread finely across several levels: neighbouring results stay close.
  const PanoramaPoint at{0.3, 0.4};
  Vec3 previous = p.filtered(at, 0.5 * pixel);
  for (double s = 0.5 * pixel; s < 40 * pixel; s *= 1.01) {
    const Vec3 now = p.filtered(at, s);
    ASSERT_NEAR(now.x, previous.x, 0.03) << "spread " << s / pixel << " pixels";
    previous = now;
  }
}

// However wide the cone and wherever it looks (by the poles, a row of the picture is short
// and a cone can cover much of it), a lookup reads a bounded number of texels.
TEST(PanoramaPyramid, CostDoesNotGrowWithTheCone) {
  const int w = 1024, h = 512;
  const PanoramaPyramid p(w, h, noiseMap(w, h, 23));
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> unit(0, 1);
  // Per level: a few rows, each one direct run or its running sums; two levels.
  const int bound = 2 * 5 * (PanoramaPyramid::kDirectRun + 1);
  int most = 0;
  for (double spread = 1e-7; spread < 7; spread *= 1.5)
    for (double v :
         {0.0, 1e-6, 1e-4, 1e-3, 2e-3, 5e-3, 0.01, 0.03, 0.1, 0.3, 0.5, 0.8, 0.97, 0.995, 1.0}) {
      int read = 0;
      p.filtered({unit(rng), v}, spread, &read);
      ASSERT_GT(read, 0);
      ASSERT_LE(read, bound) << "spread " << spread << ", v " << v;
      most = std::max(most, read);
    }
  RecordProperty("most_texels_read", most);
}

// Near a pole a cone spans hundreds of texels of a row, added up from the row's running
// sums: beside a very bright pixel they still give what adding the texels gives.
TEST(PanoramaPyramid, LongRunsBesideASunAddUpLikeDirectSums) {
  const int w = 1024, h = 512;
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> unit(0.01, 0.02);
  std::vector<double> top(w);
  for (double &t : top) t = unit(rng);
  top[3] = 1000;  // a sun, outside the cones
  // Every row alike, so that only the run along the row matters.
  const PanoramaPyramid p(w, h, mapOf(w, h, [&](int x, int) {
                            return Vec3{top[size_t(x)], 1, 0};
                          }));
  // A cone smaller than a pixel (level 0 only) just off the pole.
  const double spread = 0.9 * kPi / h;
  for (double u : {0.5, 0.25, 0.8}) {
    const PanoramaPoint at{u, 1.2 * spread / 2 / kPi};
    const PanoramaBox box = coneBox(at, spread);
    ASSERT_FALSE(box.wholeCircle);
    ASSERT_GT((box.uHigh - box.uLow) * w, 10 * PanoramaPyramid::kDirectRun);
    double sum = 0;
    const double a = box.uLow * w, b = box.uHigh * w;
    for (int x = int(std::floor(a)); x < b; ++x)
      sum += (std::min(b, x + 1.0) - std::max(a, double(x))) * top[size_t((x % w + w) % w)];
    const double want = sum / (b - a);
    int read = 0;
    const Vec3 got = p.filtered(at, spread, &read);
    EXPECT_NEAR(got.x, want, 1e-4 * want) << "u " << u;
    EXPECT_LE(read, 2 * (PanoramaPyramid::kDirectRun + 1)) << "u " << u;
  }
}

// A dim sky (1e-4, the faintest light of this case) with a column at the colour limit by the
// zenith: the long runs of the polar rows are added up from running sums that also hold the
// column, yet a cone anywhere round the pole, which averages values of at least 1e-4, never
// comes out darker than 1e-4 (nor black).
TEST(PanoramaPyramid, DimSkyBesideABrightColumnByThePoleKeepsItsLight) {
  const double dim = 1e-4;
  struct Case {
    int w, h;
    double bright;
  };
  const Case cases[] = {{64, 32, 1e6}, {256, 128, 1e6}, {256, 128, 1e3}, {1024, 512, 1e6}};
  for (const Case &c : cases) {
    const PanoramaPyramid p(c.w, c.h, mapOf(c.w, c.h, [&](int x, int y) {
                              const double v = x == 3 && y < c.h / 8 ? c.bright : dim;
                              return Vec3{v, dim, v};
                            }));
    const std::string what =
        std::to_string(c.w) + "x" + std::to_string(c.h) + ", column " + std::to_string(c.bright);
    double darkest = 1;
    for (double spread : {1e-4, 0.3 * kPi / c.h, kPi / c.h, 3 * kPi / c.h, 0.05, 0.2})
      for (int i = 0; i < 400; ++i) {
        const PanoramaPoint at{(i + 0.5) / 400, (1 + i % 7) * spread / 9 + 0.1 / c.h};
        const Vec3 got = p.filtered(at, spread);
        for (int k = 0; k < 3; ++k) {
          ASSERT_TRUE(std::isfinite(got[k])) << what;
          darkest = std::min(darkest, got[k]);
          ASSERT_GE(got[k], dim * (1 - 1e-6))
              << what << ": spread " << spread << ", u " << at.u << ", v " << at.v;
        }
      }
    EXPECT_LT(darkest, 1.01 * dim) << what << ": the dim sky is seen somewhere";
  }
}

}  // namespace
}  // namespace horizel::host
