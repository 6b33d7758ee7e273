/*
 * Builds a host from a scene source, loads the module if the scene has volumetrics, and makes and
 * configures one instance for each. Rendering then goes through a Renderer that is created on
 * first use and kept, so later frames share its pass. Warnings gather in one list as loading
 * proceeds, with their place in the source where a key is known.
 */
#include "host/render/render_session.h"

#include <cmath>

#include "host/core/load_warnings.h"
#include "host/scene_file/saved_scene.h"

namespace horizel::host {

RenderSession::RenderSession(SceneSource source, const std::string &modulePath,
                             const std::vector<std::string> &withheld)
    : host_(std::make_unique<Host>()), source_(std::move(source)), modulePath_(modulePath) {
  try {
    buildScene(*host_, source_);
  } catch (const SceneError &e) {
    throw source_.locate(e);
  }
  takeLoadWarnings();
  for (const std::string &name : withheld) host_->services().withhold(name);
  Scene &scene = host_->scene();
  // Leaves module_ null and instances_ empty, and render() then binds no volumetrics.
  if (scene.volumetrics.empty()) return;
  module_ = LoadedModule::open(modulePath);
  for (size_t i = 0; i < scene.volumetrics.size(); ++i) {
    std::string key = "volumetrics[" + std::to_string(i) + "]";
    try {
      instances_.push_back(
          std::make_unique<VolumetricInstance>(*module_, scene.volumetrics[i].server));
      instances_.back()->configure(scene.volumetrics[i], key);
    } catch (const SceneError &e) {
      // A SceneError is located as it stands; other failures are put down to the server entry of
      // this volumetric, such as "volumetrics[0].server".
      throw source_.locate(e);
    } catch (const std::exception &e) {
      throw source_.locate(key + ".server", e.what());
    }
    // Images the instance loaded, then the settings: from the values now held, so that
    // settings and saved data are checked alike.
    takeLoadWarnings();
    for (const auto &w :
         instances_.back()->settingWarnings(scene.volumetrics[i], key, scene.render.time))
      warnings_.push_back(source_.locate(w.key, "warning: " + w.message).what());
  }
}

void RenderSession::takeLoadWarnings() {
  for (const LoadWarning &w : host_->part<LoadWarnings>().take())
    warnings_.push_back(w.key.empty() ? "warning: " + w.message
                                      : source_.locate(w.key, "warning: " + w.message).what());
}

RenderSession::~RenderSession() {
  // The pass ends (cleanup) before the instances go, and they go before the module.
  renderer_.reset();
  instances_.clear();
}

std::string RenderSession::savedSceneText(const std::string &path) {
  // The module stores the images it refers to relative to the scene file: the new one.
  Scene &scene = host_->scene();
  std::string filename = scene.filename;
  scene.filename = path;
  // Puts the scene's own file name back on leaving the function, also when an instance's save
  // throws.
  struct Restore {
    Scene &scene;
    std::string filename;
    ~Restore() { scene.filename = filename; }
  } restore{scene, filename};
  std::vector<std::string> data;
  for (const auto &instance : instances_) data.push_back(instance->save());
  return host::savedSceneText(source_, scene.files, data, path);
}

Picture RenderSession::render(int frame, double time, const std::function<void(double)> &progress,
                              std::optional<PixelRect> region) {
  // Created late because the Renderer's constructor already begins the pass and calls the
  // volumetrics' init.
  if (!renderer_) {
    std::vector<VolumetricBinding> bindings;
    for (auto &v : instances_) bindings.push_back({&v->handler(), v->handle()});
    renderer_ = std::make_unique<Renderer>(*host_, std::move(bindings));
    renderer_->setCancel(cancel_);
  }
  return renderer_->render(frame, time, progress, region);
}

void RenderSession::setCancel(const std::atomic<bool> *flag) {
  // Remembered as well as passed on: a flag set before the first render reaches the renderer when
  // render() creates it.
  cancel_ = flag;
  if (renderer_) renderer_->setCancel(flag);
}

}  // namespace horizel::host
