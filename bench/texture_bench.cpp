// Spot sampling of images and evaluation of procedural layers. The cost of an image spot
// should not depend on its size: compare the small-spot and whole-image runs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "host/host.h"
#include "host/textures/images.h"
#include "host/textures/texture.h"
#include "lwimage.h"
#include "lwtexture.h"

namespace {

using namespace horizel::host;

std::vector<float> noisePixels(int w, int h) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<float> px(static_cast<size_t>(w) * h * 3);
  for (float &v : px) v = u(rng);
  return px;
}

// Spot size in units of the image side, as the argument's inverse: 1024 is one pixel of a
// 1024 image, 1 is the whole image.
void BM_RGBSpot(benchmark::State &state) {
  Host host;
  const auto *il = static_cast<const LWImageList *>(host.services().lookup(LWIMAGELIST_GLOBAL));
  LWImageID img = toId(imageStore().add("Bench", 1024, 1024, noisePixels(1024, 1024)));
  double spot = 1.0 / static_cast<double>(state.range(0));
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> xs(4096);
  for (double &x : xs) x = u(rng);
  size_t i = 0;
  double rgb[3];
  for (auto _ : state) {
    il->RGBSpot(img, xs[i & 4095], xs[(i + 7) & 4095], spot, 1, rgb);
    benchmark::DoNotOptimize(rgb);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RGBSpot)->Arg(1024)->Arg(64)->Arg(4)->Arg(1);

void BM_LayerEvaluate(benchmark::State &state) {
  Host host;
  const auto *tx =
      static_cast<const LWTextureFuncs *>(host.services().lookup(LWTEXTUREFUNCS_GLOBAL));
  LWTextureID t = tx->create(LWVPTX_COLOR, "Bench", nullptr, nullptr);
  tx->layerAdd(t, static_cast<int>(state.range(0)));
  LWMicropol mp{};
  mp.spotSize = 0.01;
  mp.ray[2] = 1;
  mp.ray[1] = -0.3;
  mp.gNorm[1] = 1;
  double v[3];
  double x = 0;
  for (auto _ : state) {
    mp.oPos[0] = mp.wPos[0] = x;
    mp.oPos[2] = mp.wPos[2] = 0.37 * x;
    tx->evaluate(t, &mp, v);
    benchmark::DoNotOptimize(v);
    x += 0.013;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayerEvaluate)->Arg(LWTLT_CHECKER)->Arg(LWTLT_GRID)->Arg(LWTLT_NOISE);

}  // namespace
