// The shadow catcher against the plain plane on the same scene (examples/catcher.json, small),
// and the catcher rendered with alpha; every variant measured in the same run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "host/render/render_session.h"

namespace {

using namespace horizel::host;

nlohmann::json catcherScene(bool catcher, bool alpha) {
  std::ifstream in(HORIZEL_SOURCE_DIR "/examples/catcher.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  scene["render"]["width"] = 160;
  scene["render"]["height"] = 90;
  scene["render"]["samples"] = 1;
  scene["render"]["alpha"] = alpha;
  scene["volumetrics"][0]["settings"]["shadow_catcher"] = catcher;
  return scene;
}

void renderCatcherScene(benchmark::State &state, bool catcher, bool alpha) {
  RenderSession session(SceneSource::fromText(catcherScene(catcher, alpha).dump(), "catcher",
                                              HORIZEL_SOURCE_DIR "/examples"),
                        HORIZEL_MODULE_PATH);
  session.scene().render.threads = 1;
  session.render();  // warm-up: the pass starts and the per-thread buffers grow
  uint64_t rays = 0;
  for (auto _ : state) {
    Picture p = session.render();
    benchmark::DoNotOptimize(p.pixels.data());
    rays += session.lastStats().rays;
  }
  state.SetItemsProcessed(int64_t(rays));
}

void BM_CatcherScenePlainPlane(benchmark::State &state) {
  renderCatcherScene(state, false, false);
}
void BM_CatcherSceneShadowCatcher(benchmark::State &state) {
  renderCatcherScene(state, true, false);
}
void BM_CatcherSceneShadowCatcherWithAlpha(benchmark::State &state) {
  renderCatcherScene(state, true, true);
}

BENCHMARK(BM_CatcherScenePlainPlane)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatcherSceneShadowCatcher)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatcherSceneShadowCatcherWithAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
