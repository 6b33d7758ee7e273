// The environment made in memory: bad pixels and settings, one colour, intensity and
// rotation, and lookups that allocate nothing.
#include "host/environment/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "host/scene/scene_limits.h"

namespace horizel::host {
namespace {

// Values run from 0 up to 2 and depend on the seed alone, so two calls with the same arguments
// give the same picture. The size is multiplied in size_t, not in int.
std::vector<float> randomMap(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 2);
  std::vector<float> rgb(size_t(w) * size_t(h) * 3);
  for (float &v : rgb) v = unit(rng);
  return rgb;
}

// The tolerance is absolute and holds for each component by itself. The checks are non-fatal, so
// one call can report all three components, each with the case named in `what`.
void expectNear(Vec3 got, Vec3 want, double tol, const std::string &what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(Environment, RefusesWhatItCannotUse) {
  // `error` is a piece of the expected message, not the whole of it. The settings rows all pass 24
  // values, which is right for 4x2 (4·2·3), so only the settings can be at fault there.
  struct Case {
    int w, h;
    size_t values;
    EnvironmentSettings settings;
    std::string error;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0, 4, 0, {}, "at least one pixel, not 0x4"},
      {4, -1, 12, {}, "at least one pixel, not 4x-1"},
      {4, 2, 23, {}, "a 4x2 panorama needs 24 values, not 23"},
      {4, 2, 25, {}, "needs 24 values, not 25"},
      {4, 2, 24, {-0.5, 0}, "the intensity must be a finite number of 0 or more"},
      {4, 2, 24, {std::nan(""), 0}, "intensity"},
      {4, 2, 24, {inf, 0}, "intensity"},
      {4, 2, 24, {1, inf}, "the rotation must be a finite number"},
      {4, 2, 24, {1, std::nan("")}, "rotation"},
  };
  for (const Case &c : cases) {
    // A fresh string for each case, so a message left by the one before cannot satisfy the search.
    std::string error;
    auto env =
        Environment::fromPixels(c.w, c.h, std::vector<float>(c.values, 1.0f), c.settings, &error);
    EXPECT_FALSE(env) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // An intensity of 0 and headings of many turns are fine.
  EXPECT_EQ(environmentSettingsProblem({0, -1e6}), "");
}

// Negative, NaN and infinite components are taken as 0, and the pixels counted once each.
TEST(Environment, BadPixelsAreBlackAndCounted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> rgb(4 * 2 * 3, 1.0f);
  // The index is pixel·3 + component with pixel = y·4 + x, so pixel 5 is read back below as (1, 1)
  // and pixel 4 as (0, 1).
  rgb[0 * 3 + 1] = -0.5f;   // pixel 0: one bad component
  // Six of the 24 values end as 0, which gives the mean of 18/24 = 0.75. 5% of that is 0.0375, and
  // 0.03 lies within it. The value still becomes 0, as pixel (0, 1) shows.
  rgb[4 * 3 + 2] = -0.03f;  // pixel 4: less than 5% of the mean (0.75) below zero: not counted
  rgb[2 * 3 + 0] = nan;     // pixel 2: two
  rgb[2 * 3 + 2] = -inf;
  rgb[5 * 3 + 1] = inf;    // pixel 5
  rgb[7 * 3 + 0] = -0.0f;  // a negative zero is zero: not counted
  // Starts at a count that eight pixels cannot give, so a count that was never written would show.
  size_t bad = 99;
  auto env = Environment::fromPixels(4, 2, rgb, {}, nullptr, &bad);
  ASSERT_TRUE(env);
  // Pixels 0, 2 and 5. Pixel 2 has two bad components but counts once.
  EXPECT_EQ(bad, 3u);
  EXPECT_EQ(env->pixel(0, 0), Vec3(1, 0, 1));
  EXPECT_EQ(env->pixel(2, 0), Vec3(0, 1, 0));
  EXPECT_EQ(env->pixel(1, 1), Vec3(1, 0, 1));
  EXPECT_EQ(env->pixel(0, 1), Vec3(1, 1, 0));
  // Nothing that reads the pixels sees a NaN.
  std::mt19937 rng(71);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 1000; ++i) {
    const Vec3 d{unit(rng), unit(rng), unit(rng)};
    for (Vec3 l : {env->radiance(d), env->radiance(d, 0.3), env->radiance(d, 3.0),
                   env->sample(0.5 + 0.4 * unit(rng), 0.5 + 0.4 * unit(rng)).radiance})
      ASSERT_TRUE(std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z) && l.x >= 0 &&
                  l.y >= 0 && l.z >= 0);
    ASSERT_TRUE(std::isfinite(env->pdf(d)));
  }
  EXPECT_TRUE(std::isfinite(env->irradiance({0, 1, 0}).x));
}

// Values beyond the scene's colour limit (finite ones too: .hdr and OpenEXR hold up to about
// 3.4e38) are held to it, so that no sum over the picture overflows: every lookup stays
// finite, at the highest intensity too.
TEST(Environment, ValuesBeyondTheColourLimitAreHeld) {
  const float huge = std::numeric_limits<float>::max();
  const float limit = float(limits::kMaxLevel);
  const int w = 64, h = 32;
  struct Case {
    std::string what;
    std::vector<float> rgb;
  };
  std::vector<Case> cases;
  // In float, two such values already add up to infinity.
  cases.push_back({"every pixel at the float limit", std::vector<float>(size_t(w) * h * 3, huge)});
  cases.push_back({"one pixel", std::vector<float>(size_t(w) * h * 3, 0.5f)});
  // The green of the pixel at column 10, row 3; its neighbours stay at 0.5.
  cases.back().rgb[(3 * w + 10) * 3 + 1] = huge;
  cases.push_back({"a column by the pole", randomMap(w, h, 5)});
  for (int y = 0; y < 4; ++y)
    for (int c = 0; c < 3; ++c) cases.back().rgb[(size_t(y) * w + 7) * 3 + c] = 1e30f;
  cases.push_back({"just beyond", std::vector<float>(size_t(w) * h * 3, 1.0f)});
  // The smallest float above the limit, so the hold has to be exact and not only catch huge
  // values.
  cases.back().rgb[0] = std::nextafter(limit, huge);
  for (const Case &c : cases) {
    size_t bad = 99;
    // The highest intensity on top of held pixels gives the largest products a lookup can meet.
    auto env = Environment::fromPixels(w, h, c.rgb, {limits::kMaxLevel, 0}, nullptr, &bad);
    ASSERT_TRUE(env) << c.what;
    EXPECT_EQ(bad, 0u) << c.what << ": finite values are not bad pixels";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
          const float in = c.rgb[(size_t(y) * w + x) * 3 + k];
          // pixel() gives the held value without the intensity, or the expected value would need
          // the factor too.
          ASSERT_EQ(float(env->pixel(x, y)[k]), std::min(in, limit))
              << c.what << ": pixel " << x << ", " << y;
        }
    auto finite = [](Vec3 l) {
      return std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z) && l.x >= 0 &&
             l.y >= 0 && l.z >= 0;
    };
    std::mt19937 rng(73);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 2000; ++i) {
      // The first 50 directions lie within about a degree of straight up, where the bright
      // column's top four rows crowd together; the rest point anywhere.
      const Vec3 d = i < 50 ? Vec3{0.01 * unit(rng), 1, 0.01 * unit(rng)}
                            : Vec3{unit(rng), unit(rng), unit(rng)};
      // From a cone of no width to 7.0, which is more than a full turn (about 6.28).
      for (double spread : {0.0, 1e-3, 0.05, 0.3, 3.0, 7.0})
        ASSERT_TRUE(finite(env->radiance(d, spread))) << c.what << ", spread " << spread;
      ASSERT_TRUE(finite(env->radiance(d))) << c.what;
      ASSERT_TRUE(finite(env->sample(0.5 + 0.49 * unit(rng), 0.5 + 0.49 * unit(rng)).radiance))
          << c.what;
      ASSERT_TRUE(std::isfinite(env->pdf(d))) << c.what;
    }
    EXPECT_TRUE(finite(env->mean())) << c.what;
    EXPECT_TRUE(std::isfinite(env->luminanceIntegral())) << c.what;
    EXPECT_TRUE(finite(env->irradiance({0, 1, 0}))) << c.what;
  }
  // A backdrop colour is held alike.
  EXPECT_EQ(Environment::constant({1e30, 2, 1e7}).pixel(0, 0), Vec3(limit, 2, limit));
}

TEST(Environment, ConstantColour) {
  const Vec3 c{0.2, 0.5, 1.5};
  const Environment env = Environment::constant(c);
  EXPECT_EQ(env.width(), 1);
  EXPECT_EQ(env.height(), 1);
  std::mt19937_64 rng(73);
  std::uniform_real_distribution<double> unit(0, 1), signed1(-1, 1);
  double sumY = 0, sumY2 = 0, sumX = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const Vec3 d{signed1(rng), signed1(rng), signed1(rng)};
    // The lookups are checked on the first 1000 directions only; the statistics below need all n
    // samples.
    if (i < 1000) {
      expectNear(env.radiance(d), c, 1e-7, "point");
      expectNear(env.radiance(d, 0.01 + 3 * unit(rng)), c, 1e-7, "cone");
      ASSERT_NEAR(env.pdf(d), 1 / (4 * kPi), 1e-12);
    }
    // Samples even over the sphere: E[y] = E[x] = 0, E[y²] = 1/3.
    const EnvironmentSample s = env.sample(unit(rng), unit(rng));
    ASSERT_NEAR(s.pdf, 1 / (4 * kPi), 1e-12);
    sumX += s.direction.x;
    sumY += s.direction.y;
    sumY2 += s.direction.y * s.direction.y;
  }
  // The standard error of the mean of y, whose variance is 1/3: about 0.0018 here, so the
  // five-sigma bound is about 0.009.
  const double sigma = std::sqrt(1.0 / 3 / n);
  EXPECT_NEAR(sumX / n, 0, 5 * sigma);
  EXPECT_NEAR(sumY / n, 0, 5 * sigma);
  // The variance of y² is E[y⁴] − E[y²]² = 1/5 − 1/9 = 4/45.
  EXPECT_NEAR(sumY2 / n, 1.0 / 3, 5 * std::sqrt(4.0 / 45 / n));
  // Constant radiance c gives pi·c on a surface facing any way; this normal is deliberately not of
  // unit length.
  expectNear(env.irradiance({0.3, -1, 0.2}), c * kPi, 1e-6, "irradiance");
  expectNear(env.mean(), c, 1e-7, "mean");
  // The luminance of c over the whole sphere.
  EXPECT_NEAR(env.luminanceIntegral(), 4 * kPi * (0.2126 * 0.2 + 0.7152 * 0.5 + 0.0722 * 1.5),
              1e-6);
  // A colour that is not light is black.
  const Environment none = Environment::constant({-1, std::nan(""), INFINITY});
  EXPECT_TRUE(none.black());
  EXPECT_EQ(none.radiance({0, 0, 1}), Vec3{});
}

// The intensity scales every radiance (and not the density); the heading turns the picture.
TEST(Environment, IntensityAndHeading) {
  const int w = 64, h = 32;
  const std::vector<float> rgb = randomMap(w, h, 79);
  const Environment plain = *Environment::fromPixels(w, h, rgb, {});
  std::mt19937 rng(83);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (double heading : {0.0, 45.0, -130.0, 720.0 + 10.0})
    for (double intensity : {0.0, 0.5, 3.0}) {
      const Environment env = *Environment::fromPixels(w, h, rgb, {intensity, heading});
      const double t = radians(heading);
      for (int i = 0; i < 200; ++i) {
        const Vec3 d{unit(rng), unit(rng), unit(rng)};
        // Turns d about the y axis by the heading: at 90 degrees, forward (0, 0, 1) becomes (1, 0,
        // 0).
        const Vec3 turned{d.x * std::cos(t) + d.z * std::sin(t), d.y,
                          d.z * std::cos(t) - d.x * std::sin(t)};
        const std::string what =
            "heading " + std::to_string(heading) + ", intensity " + std::to_string(intensity);
        expectNear(env.radiance(turned), plain.radiance(d) * intensity, 1e-5, what);
        expectNear(env.radiance(turned, 0.2), plain.radiance(d, 0.2) * intensity, 1e-5, what);
        // At intensity 0 the environment is black, and its density is not compared.
        if (intensity > 0) {
          ASSERT_NEAR(env.pdf(turned), plain.pdf(d), 1e-9 * plain.pdf(d)) << what;
        }
      }
      // The normal is turned back for the plain picture: (cos t, 0, sin t) put through the turn
      // above gives (1, 0, 0).
      expectNear(env.irradiance({1, 0, 0}),
                 plain.irradiance({std::cos(t), 0, std::sin(t)}) * intensity, 1e-6, "irradiance");
      EXPECT_EQ(env.black(), intensity == 0);
    }
  // Directions that are not directions see black.
  for (Vec3 d : {Vec3{}, Vec3{NAN, 0, 1}, Vec3{0, INFINITY, 0}}) {
    EXPECT_EQ(plain.radiance(d), Vec3{});
    EXPECT_EQ(plain.radiance(d, 0.1), Vec3{});
    EXPECT_EQ(plain.pdf(d), 0);
  }
}

// What a render thread calls allocates nothing.
TEST(Environment, LookupsAndSamplesAllocateNothing) {
  const Environment env = *Environment::fromPixels(256, 128, randomMap(256, 128, 89), {1, 30});
  double sink = 0;
  // Counting starts after the environment and its pixels are built, since building them allocates.
  test::AllocationCounter counter;
  for (int i = 0; i < 1000; ++i) {
    const double a = (i + 0.5) / 1000;
    const Vec3 d{std::sin(7 * a), std::cos(5 * a), 0.3};
    sink += env.radiance(d).x + env.radiance(d, a).y + env.pdf(d);
    const EnvironmentSample s = env.sample(a, 1 - a);
    sink += s.pdf + s.radiance.z;
  }
  EXPECT_EQ(counter.count(), 0);
  // Using the sum keeps the lookups from being optimised away, which would make a count of 0 mean
  // nothing.
  EXPECT_GT(sink, 0);
}

}  // namespace
}  // namespace horizel::host
