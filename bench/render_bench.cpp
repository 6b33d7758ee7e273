// Rays per second of small renders of the reference scene: with the module's plane, and
// without it as the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "host/render/render_session.h"

namespace {

using namespace horizel::host;

nlohmann::json referenceScene(bool withPlane) {
  std::ifstream in(HORIZEL_SOURCE_DIR "/examples/reference.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  scene["render"]["width"] = 160;
  scene["render"]["height"] = 90;
  scene["render"]["samples"] = 1;
  if (!withPlane) scene.erase("volumetrics");
  return scene;
}

void renderRays(benchmark::State &state, bool withPlane, int threads) {
  RenderSession session(SceneSource::fromText(referenceScene(withPlane).dump(), "reference",
                                              HORIZEL_SOURCE_DIR "/examples"),
                        HORIZEL_MODULE_PATH);
  session.scene().render.threads = threads;
  session.render();  // warm-up: the pass starts and the per-thread buffers grow
  uint64_t rays = 0;
  for (auto _ : state) {
    Picture p = session.render();
    benchmark::DoNotOptimize(p.pixels.data());
    rays += session.lastStats().rays;
  }
  state.SetItemsProcessed(int64_t(rays));
}

void BM_RenderWithPlane(benchmark::State &state) {
  renderRays(state, true, int(state.range(0)));
}
void BM_RenderBaselineWithoutPlane(benchmark::State &state) {
  renderRays(state, false, int(state.range(0)));
}

BENCHMARK(BM_RenderBaselineWithoutPlane)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderWithPlane)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
