// Rays per second of small renders of the reference scene: with the module's plane, and
// without it as the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include "example_renders.h"

namespace {

using namespace horizel::bench;

void renderRays(benchmark::State &state, bool withPlane, int threads) {
  nlohmann::json scene = smallExample("reference");
  if (!withPlane) scene.erase("volumetrics");
  renderRepeatedly(state, scene, threads);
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
