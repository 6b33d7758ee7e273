// Importance sampling of the environment by brightness: the density is a density, sampling
// gives the density it reports, pixels are chosen as often as their share of the light, and
// lighting estimates converge to the irradiance computed from the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "panorama_map.h"

#include "host/environment/environment.h"
#include "host/environment/environment_file.h"
#include "host/environment/panorama_distribution.h"

namespace horizel::host {
namespace {

const std::string kWorlds = "/usr/share/blender/datafiles/studiolights/world/";

Environment make(int w, int h, std::vector<float> rgb, double headingDegrees = 0,
                 double intensity = 1) {
  std::string error;
  auto env = Environment::fromPixels(w, h, std::move(rgb), {intensity, headingDegrees}, &error);
  EXPECT_TRUE(env) << error;
  return std::move(*env);
}

// A sky brightening towards the zenith, a darker ground, and a small bright sun.
Environment skyWithSun(int w, int h, double headingDegrees) {
  return make(w, h,
              mapOf(w, h,
                    [&](int x, int y) {
                      const double v = (y + 0.5) / h;
                      if (v > 0.5) return Vec3{0.05, 0.04, 0.03};
                      const Vec3 sky{0.2 + 0.6 * (0.5 - v), 0.3 + 0.6 * (0.5 - v), 0.9};
                      const bool sun =
                          x >= w * 5 / 8 && x < w * 5 / 8 + 2 && y >= h / 5 && y < h / 5 + 2;
                      return sun ? Vec3{800, 700, 500} : sky;
                    }),
              headingDegrees);
}

std::optional<Environment> blenderWorld(const std::string &name) {
  const std::string file = kWorlds + name;
  if (!std::filesystem::exists(file)) return std::nullopt;
  EnvironmentFileResult loaded = loadEnvironmentFile(file, {});
  EXPECT_TRUE(loaded.environment) << loaded.error;
  return std::move(loaded.environment);
}

// ∫ pdf dw over the sphere, on a grid of cells that splits every pixel k × k ways.
double integratedDensity(const Environment &env, int k) {
  const int cols = env.width() * k, rows = env.height() * k;
  const PanoramaMapping &mapping = env.mapping();
  double sum = 0;
  for (int j = 0; j < rows; ++j) {
    const double v0 = double(j) / rows, v1 = double(j + 1) / rows;
    const double cell = 2 * kPi / cols * (std::cos(kPi * v0) - std::cos(kPi * v1));
    for (int i = 0; i < cols; ++i)
      sum += env.pdf(mapping.direction((i + 0.5) / cols, 0.5 * (v0 + v1))) * cell;
  }
  return sum;
}

TEST(EnvironmentSampling, DensityIsADensity) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Case {
    std::string what;
    Environment env;
  };
  std::vector<Case> cases;
  cases.push_back({"sky with a sun", skyWithSun(64, 32, 0)});
  cases.push_back({"turned 37 degrees", skyWithSun(64, 32, 37)});
  cases.push_back({"random 9x5", make(9, 5, mapOf(9, 5, [&](int, int) {
                                        return Vec3{unit(rng), unit(rng), unit(rng)};
                                      }))});
  cases.push_back({"one pixel", Environment::constant({1, 2, 3})});
  cases.push_back({"one lit pixel", make(16, 8, mapOf(16, 8, [](int x, int y) {
                                           return x == 4 && y == 3 ? Vec3{5, 5, 5} : Vec3{};
                                         }))});
  if (auto forest = blenderWorld("forest.exr")) cases.push_back({"forest.exr", std::move(*forest)});
  for (const Case &c : cases) {
    const int k = c.env.width() >= 512 ? 1 : 4;
    EXPECT_NEAR(integratedDensity(c.env, k), 1.0, 1e-6) << c.what;
  }
}

// The brightest direction has the highest density, wherever the heading turns it.
TEST(EnvironmentSampling, DensityFollowsTheTurnedPicture) {
  for (double heading : {0.0, 90.0, -45.0, 200.0}) {
    const Environment env =
        make(32, 16,
             mapOf(32, 16,
                   [](int x, int y) {
                     return x == 20 && y == 5 ? Vec3{100, 100, 100} : Vec3{1, 1, 1};
                   }),
             heading);
    const Vec3 sun = env.mapping().direction(20.5 / 32, 5.5 / 16);
    // Where the sun is, seen without the heading: on the far side of +Y from it.
    const Vec3 unturned = PanoramaMapping().direction(20.5 / 32, 5.5 / 16);
    EXPECT_NEAR(env.radiance(sun).x, 100, 1e-4) << "heading " << heading;
    double best = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
        best = std::max(best, env.pdf(env.mapping().direction((x + 0.5) / 32, (y + 0.5) / 16)));
    EXPECT_EQ(env.pdf(sun), best) << "heading " << heading;
    if (heading != 0) {
      EXPECT_LT(env.pdf(unturned), best / 10) << "heading " << heading;
    }
  }
}

TEST(EnvironmentSampling, SamplesCarryTheirDensityAndRadiance) {
  const Environment env = skyWithSun(128, 64, 123);
  std::mt19937_64 rng(43);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::pair<double, double>> numbers;
  for (int i = 0; i < 100000; ++i) numbers.push_back({unit(rng), unit(rng)});
  // The ends of the range and beyond, and numbers on the boundaries between pixels.
  const double below1 = std::nextafter(1.0, 0.0);
  for (double a : {0.0, below1, 1.0, -1.0, 2.0, std::nan(""), 0.5, 0.25})
    for (double b : {0.0, below1, 1.0, -3.0, 7.0, std::nan(""), 1.0 / 128, 0.5})
      numbers.push_back({a, b});
  for (auto [u1, u2] : numbers) {
    const EnvironmentSample s = env.sample(u1, u2);
    ASSERT_NEAR(length(s.direction), 1, 1e-12) << u1 << ", " << u2;
    ASSERT_TRUE(s.pdf > 0 && std::isfinite(s.pdf)) << u1 << ", " << u2;
    ASSERT_EQ(env.pdf(s.direction), s.pdf) << u1 << ", " << u2;
    // Looked up at the drawn point rather than at the direction's: the same but for the
    // point's rounding (1e-16 of a turn), which a sun's steep edge enlarges.
    const Vec3 seen = env.radiance(s.direction);
    for (int c = 0; c < 3; ++c)
      ASSERT_NEAR(s.radiance[c], seen[c], 1e-9 * std::max(1.0, std::fabs(seen[c])))
          << u1 << ", " << u2;
  }
}

// Pixels are chosen in proportion to luminance × solid angle, the luminance being that of
// the bilinear picture averaged over the pixel (weights 1/8, 3/4, 1/8 along each axis);
// inside a pixel, directions are even over its patch of the sphere.
TEST(EnvironmentSampling, PixelsAreChosenByTheirShareOfTheLight) {
  const int w = 8, h = 4;
  // Rows 0 and 1 black (row 0 then has no light in reach: never chosen); in the other rows
  // columns 4 to 7 black (columns 5 and 6 out of reach of light).
  std::mt19937 rng(47);
  std::uniform_real_distribution<double> unit(0.1, 2);
  std::vector<Vec3> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = y < 2 || (x >= 4) ? Vec3{} : Vec3{unit(rng), unit(rng), unit(rng)};
  px[size_t(3) * w + 2] = {40, 10, 0};  // a bright one
  const std::vector<float> rgb = mapOf(w, h, [&](int x, int y) { return px[size_t(y) * w + x]; });
  const PanoramaDistribution dist(w, h, rgb);

  // The expected probabilities, worked out here.
  auto lum = [&](int x, int y) {
    x = (x + w) % w;
    y = std::clamp(y, 0, h - 1);
    const Vec3 c = px[size_t(y) * w + x];
    return 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z;
  };
  const double k[3] = {0.125, 0.75, 0.125};
  std::vector<double> p(size_t(w) * h);
  double total = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double l = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) l += k[dx + 1] * k[dy + 1] * lum(x + dx, y + dy);
      const double solidAngle = std::cos(kPi * y / h) - std::cos(kPi * (y + 1) / h);
      p[size_t(y) * w + x] = l * solidAngle;
      total += l * solidAngle;
    }
  for (double &v : p) v /= total;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_NEAR(dist.probability(x, y), p[size_t(y) * w + x], 1e-6) << x << ", " << y;
  EXPECT_EQ(p[0 * w + 3], 0) << "row 0 has no light in reach";
  EXPECT_EQ(p[2 * w + 5], 0) << "column 5 has no light in reach";

  const int n = 1000000;
  std::vector<int> counts(size_t(w) * h, 0);
  std::mt19937_64 draws(53);
  std::uniform_real_distribution<double> unit01(0, 1);
  const int bright = 3 * w + 2;
  double within = 0;  // where in the bright pixel's band of cosines samples fall, on average
  int inBright = 0;
  for (int i = 0; i < n; ++i) {
    const PanoramaSample s = dist.sample(unit01(draws), unit01(draws));
    const int x = int(s.u * w);
    const double v = std::acos(s.cosTheta) / kPi;
    const int y = std::min(int(v * h), h - 1);
    ++counts[size_t(y) * w + x];
    if (y * w + x == bright) {
      const double top = std::cos(kPi * y / h), bottom = std::cos(kPi * (y + 1) / h);
      within += (top - s.cosTheta) / (top - bottom);
      ++inBright;
    }
  }
  for (int i = 0; i < w * h; ++i) {
    const double expected = n * p[size_t(i)];
    const double sigma = std::sqrt(expected * (1 - p[size_t(i)]));
    if (p[size_t(i)] == 0)
      EXPECT_EQ(counts[size_t(i)], 0) << "pixel " << i % w << ", " << i / w;
    else
      EXPECT_NEAR(counts[size_t(i)], expected, 5 * sigma + 1) << "pixel " << i % w << ", " << i / w;
  }
  // Even in the cosine (even in solid angle): the mean position is the middle, ±5 sigma of a
  // uniform variable's mean.
  ASSERT_GT(inBright, 10000);
  EXPECT_NEAR(within / inBright, 0.5, 5 * std::sqrt(1.0 / 12 / inBright));
}

// Estimates of ∫ L cos over the hemisphere of a normal by sampling converge to the integral
// computed directly from the pixels.
TEST(EnvironmentSampling, EstimatesConvergeToTheIrradiance) {
  struct Case {
    std::string what;
    Environment env;
  };
  std::vector<Case> cases;
  cases.push_back({"sky with a sun", skyWithSun(256, 128, 30)});
  for (const char *name : {"forest.exr", "sunset.exr", "interior.exr"})
    if (auto world = blenderWorld(name)) cases.push_back({name, std::move(*world)});
  const Vec3 normals[] = {{0, 1, 0}, {0, -1, 0},     {1, 0, 0},      {0, 0, -1},
                          {1, 1, 1}, {-1, 0.2, 0.5}, {0.3, -0.05, 1}};
  const int n = 1 << 16;
  for (const Case &c : cases)
    for (Vec3 normal : normals) {
      const Vec3 nu = normalized(normal);
      const Vec3 reference = c.env.irradiance(normal);
      std::mt19937_64 rng(59);
      std::uniform_real_distribution<double> unit(0, 1);
      double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
      for (int i = 0; i < n; ++i) {
        const EnvironmentSample s = c.env.sample(unit(rng), unit(rng));
        const double cosine = std::max(0.0, dot(nu, s.direction));
        for (int ch = 0; ch < 3; ++ch) {
          const double f = s.radiance[ch] * cosine / s.pdf;
          sum[ch] += f;
          squares[ch] += f * f;
        }
      }
      for (int ch = 0; ch < 3; ++ch) {
        const double mean = sum[ch] / n;
        const double error = std::sqrt(std::max(0.0, squares[ch] / n - mean * mean) / n);
        // Four standard errors, and 0.2 % for the bilinear picture that samples see against
        // the pixels taken as constant that the reference integrates.
        EXPECT_NEAR(mean, reference[ch], 4 * error + 2e-3 * reference[ch])
            << c.what << ", normal " << normal.x << " " << normal.y << " " << normal.z
            << ", channel " << ch;
      }
    }
}

TEST(EnvironmentSampling, BlackPanoramasAndRows) {
  const Environment black = make(16, 8, std::vector<float>(16 * 8 * 3, 0.0f));
  const Environment dark = make(16, 8, mapOf(16, 8, [](int, int) { return Vec3{1, 1, 1}; }), 0, 0);
  for (const Environment *env : {&black, &dark}) {
    EXPECT_TRUE(env->black());
    EXPECT_EQ(env->luminanceIntegral(), 0);
    for (double u : {0.0, 0.3, 0.99}) {
      const EnvironmentSample s = env->sample(u, 0.7);
      EXPECT_EQ(s.pdf, 0);
      EXPECT_EQ(s.radiance, Vec3{});
      EXPECT_NEAR(length(s.direction), 1, 1e-12);
    }
    EXPECT_EQ(env->pdf({0, 1, 0}), 0);
    EXPECT_EQ(env->irradiance({0, 1, 0}), Vec3{});
    EXPECT_EQ(env->radiance({1, 0, 0}, 0.1), Vec3{});
  }
  // Only the lower half lit: no sample goes up, and the rows out of reach of the light have
  // density 0.
  const Environment ground = make(16, 8, mapOf(16, 8, [](int, int y) {
                                    return y >= 4 ? Vec3{1, 1, 1} : Vec3{};
                                  }));
  std::mt19937 rng(61);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 10000; ++i) {
    const EnvironmentSample s = ground.sample(unit(rng), unit(rng));
    ASSERT_LT(s.direction.y, std::cos(kPi * 3 / 8) + 1e-12);
  }
  EXPECT_EQ(ground.pdf({0, 1, 0}), 0);
  EXPECT_EQ(ground.pdf(ground.mapping().direction(0.3, 2.5 / 8)), 0);
  EXPECT_GT(ground.pdf(ground.mapping().direction(0.3, 3.5 / 8)), 0) << "bilinear light reaches";
}

}  // namespace
}  // namespace horizel::host
