// The shadow catcher against the plain plane on the same scene (examples/catcher.json, small),
// and the catcher rendered with alpha; every variant measured in the same run.
#include <benchmark/benchmark.h>

#include "example_renders.h"

namespace {

using namespace horizel::bench;

void renderCatcherScene(benchmark::State &state, bool catcher, bool alpha) {
  nlohmann::json scene = smallExample("catcher");
  scene["render"]["alpha"] = alpha;
  scene["volumetrics"][0]["settings"]["shadow_catcher"] = catcher;
  renderRepeatedly(state, scene, 1);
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
