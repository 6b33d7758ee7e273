// The environment panorama's per-ray costs: a point lookup, a lookup over a cone (whose cost
// should not grow with the cone: compare the spreads, and the cones near a pole), a sample
// by brightness and the density of a direction; and the per-scene costs of loading and of
// the irradiance from every pixel. On forest.exr (Debian's blender-data) when it is there,
// otherwise on a noisy picture of the same size with a sun.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "host/environment/environment.h"
#include "host/environment/environment_file.h"
#include "host/trace/sky_light.h"

namespace {

using namespace horizel::host;

const char *const kForest = "/usr/share/blender/datafiles/studiolights/world/forest.exr";

Environment makePanorama() {
  if (std::filesystem::exists(kForest)) {
    EnvironmentFileResult loaded = loadEnvironmentFile(kForest, {});
    if (loaded.environment) return std::move(*loaded.environment);
  }
  const int w = 1024, h = 512;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<float> rgb(size_t(w) * h * 3);
  for (float &v : rgb) v = unit(rng);
  for (int y = 100; y < 104; ++y)
    for (int x = 600; x < 604; ++x)
      for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = 1000;
  return *Environment::fromPixels(w, h, std::move(rgb), {});
}

const Environment &panorama() {
  static const Environment env = makePanorama();
  return env;
}

// Directions even over the sphere, or within `band` radians of the poles.
std::vector<Vec3> directions(double band = 0) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Vec3> out(4096);
  for (Vec3 &d : out) {
    const double y =
        band > 0 ? (unit(rng) < 0.5 ? 1 : -1) * std::cos(band * unit(rng)) : 2 * unit(rng) - 1;
    const double r = std::sqrt(std::max(0.0, 1 - y * y)), phi = 2 * kPi * unit(rng);
    d = {r * std::cos(phi), y, r * std::sin(phi)};
  }
  return out;
}

void BM_EnvironmentRadiance(benchmark::State &state) {
  const Environment &env = panorama();
  const std::vector<Vec3> dirs = directions();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(env.radiance(dirs[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvironmentRadiance);

// The spread in pixels of the 512-row picture (a pixel is pi/512 radians); 1024 covers the
// whole sphere. The second argument looks within 2 degrees of the poles when 1.
void BM_EnvironmentRadianceOverCone(benchmark::State &state) {
  const Environment &env = panorama();
  const std::vector<Vec3> dirs = directions(state.range(1) ? radians(2) : 0);
  const double spread = double(state.range(0)) * kPi / env.height();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(env.radiance(dirs[i++ & 4095], spread));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvironmentRadianceOverCone)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({64, 0})
    ->Args({1024, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({64, 1});

void BM_EnvironmentSample(benchmark::State &state) {
  const Environment &env = panorama();
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> numbers(8192);
  for (double &n : numbers) n = unit(rng);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(env.sample(numbers[i & 8191], numbers[(i + 1) & 8191]));
    i += 2;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvironmentSample);

void BM_EnvironmentPdf(benchmark::State &state) {
  const Environment &env = panorama();
  const std::vector<Vec3> dirs = directions();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(env.pdf(dirs[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvironmentPdf);

// Reading forest.exr and building the pyramid and the sampling distribution.
void BM_EnvironmentLoad(benchmark::State &state) {
  if (!std::filesystem::exists(kForest)) {
    state.SkipWithError("forest.exr is not installed (blender-data)");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(loadEnvironmentFile(kForest, {}));
}
BENCHMARK(BM_EnvironmentLoad)->Unit(benchmark::kMillisecond);

void BM_EnvironmentIrradiance(benchmark::State &state) {
  const Environment &env = panorama();
  const std::vector<Vec3> dirs = directions();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(env.irradiance(dirs[i++ & 4095]));
}
BENCHMARK(BM_EnvironmentIrradiance)->Unit(benchmark::kMillisecond);

// The noise of "backdrop" radiosity on an open plane (normal +Y, nothing in the way), by the
// cosine alone (first argument 0) and by brightness and cosine combined (1), at a budget of
// rays (second argument; 36 rays for the cosine, 2 × 16 for the combination):
// each iteration estimates the light at 256 points, and the counters give the estimates'
// variance relative to the exact value (the irradiance from every pixel, / pi), squared,
// and their mean relative error. Compare `rel_variance` of the two.
void BM_SkyLightNoise(benchmark::State &state) {
  const Environment &env = panorama();
  const SkySampling sampling = state.range(0) ? SkySampling::Brightness : SkySampling::Cosine;
  const Vec3 up{0, 1, 0};
  const double exact = luminance(env.irradiance(up) / kPi);
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> unit(-100, 100);
  double sum = 0, sumSquares = 0, count = 0;
  for (auto _ : state)
    for (int k = 0; k < 256; ++k) {
      const Vec3 P{unit(rng), 0, unit(rng)};
      const SkyLight light =
          skyLightAt(&env, {}, P, up, 64, sampling, [](Vec3, bool) { return SkyRay{}; });
      const double e = luminance(light.occluded) / exact - 1;
      sum += e, sumSquares += e * e, count += 1;
    }
  const double mean = sum / count;
  state.counters["rel_variance"] = sumSquares / count - mean * mean;
  state.counters["rel_bias"] = mean;
  state.SetItemsProcessed(int64_t(count));
}
BENCHMARK(BM_SkyLightNoise)->Args({0, 36})->Args({1, 32})->Unit(benchmark::kMillisecond);

}  // namespace
