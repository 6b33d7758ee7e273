#include "host/render/render_session.h"

#include <cmath>

namespace horizel::host {

RenderSession::RenderSession(SceneSource source, const std::string &modulePath)
    : host_(std::make_unique<Host>()), source_(std::move(source)) {
  try {
    buildScene(*host_, source_);
  } catch (const SceneError &e) {
    throw source_.locate(e);
  }
  Scene &scene = host_->scene();
  if (scene.volumetrics.empty()) return;
  module_ = LoadedModule::open(modulePath);
  for (size_t i = 0; i < scene.volumetrics.size(); ++i) {
    std::string key = "volumetrics[" + std::to_string(i) + "]";
    try {
      instances_.push_back(
          std::make_unique<VolumetricInstance>(*module_, scene.volumetrics[i].server));
      instances_.back()->configure(scene.volumetrics[i], key);
    } catch (const SceneError &e) {
      throw source_.locate(e);
    } catch (const std::exception &e) {
      throw source_.locate(key + ".server", e.what());
    }
  }
}

RenderSession::~RenderSession() {
  // The pass ends (cleanup) before the instances go, and they go before the module.
  renderer_.reset();
  instances_.clear();
}

nlohmann::json RenderSession::savedScene() const {
  nlohmann::json saved = source_.json();
  for (size_t i = 0; i < instances_.size(); ++i) {
    nlohmann::json &v = saved["volumetrics"][i];
    v.erase("settings");
    v["data"] = instances_[i]->save();
  }
  return saved;
}

Picture RenderSession::render(int frame, double time, const std::function<void(double)> &progress,
                              std::optional<PixelRect> region) {
  if (!renderer_) {
    std::vector<VolumetricBinding> bindings;
    for (auto &v : instances_) bindings.push_back({&v->handler(), v->handle()});
    renderer_ = std::make_unique<Renderer>(*host_, std::move(bindings));
  }
  return renderer_->render(frame, time, progress, region);
}

}  // namespace horizel::host
