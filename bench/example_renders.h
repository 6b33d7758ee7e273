// Small renders of the example scenes, repeated for a benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

namespace horizel::bench {

// examples/<name>.json at 160x90, one sample a pixel.
nlohmann::json smallExample(const std::string &name);

// Renders `scene` once to warm up (the module's pass starts, per-thread buffers grow), then
// once per iteration on `threads` threads; counts the rays as the items processed.
void renderRepeatedly(benchmark::State &state, const nlohmann::json &scene, int threads);

}  // namespace horizel::bench
