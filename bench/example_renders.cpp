/*
 * Shrinks an example scene and times repeated renders of it within one session, which keeps scene
 * loading out of the measured loop.
 */
#include "example_renders.h"

#include <cstdint>
#include <fstream>

#include "host/render/render_session.h"

namespace horizel::bench {

using namespace horizel::host;

nlohmann::json smallExample(const std::string &name) {
  std::ifstream in(HORIZEL_SOURCE_DIR "/examples/" + name + ".json");
  nlohmann::json scene = nlohmann::json::parse(in);
  scene["render"]["width"] = 160;
  scene["render"]["height"] = 90;
  scene["render"]["samples"] = 1;
  return scene;
}

void renderRepeatedly(benchmark::State &state, const nlohmann::json &scene, int threads) {
  RenderSession session(
      SceneSource::fromText(scene.dump(), "bench", HORIZEL_SOURCE_DIR "/examples"),
      HORIZEL_MODULE_PATH);
  // Set before the warm-up render, so that it runs on as many threads as the timed ones.
  session.scene().render.threads = threads;
  session.render();
  uint64_t rays = 0;
  for (auto _ : state) {
    Picture p = session.render();
    benchmark::DoNotOptimize(p.pixels.data());
    rays += session.lastStats().rays;
  }
  // The sum over all iterations, which makes the reported item rate rays per second.
  state.SetItemsProcessed(int64_t(rays));
}

}  // namespace horizel::bench
