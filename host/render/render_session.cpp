/*
 * Builds a host and scene from a source, opens the module when there are volumetrics, and
 * configures one instance for each. Errors and warnings from these steps pass through the source's
 * locate, which ties them to a place in the scene file. Rendering creates the renderer on first
 * use and keeps it for later frames. Saving works on a copy of the scene's JSON, with file names
 * rebased and each instance's data put in.
 */
#include "host/render/render_session.h"

#include <cmath>
#include <filesystem>

#include "host/core/load_warnings.h"

namespace horizel::host {

namespace fs = std::filesystem;

RenderSession::RenderSession(SceneSource source, const std::string &modulePath,
                             const std::vector<std::string> &withheld)
    : host_(std::make_unique<Host>()), source_(std::move(source)) {
  try {
    buildScene(*host_, source_);
  } catch (const SceneError &e) {
    throw source_.locate(e);
  }
  // Taken now, so that warnings from reading the scene come before those of the instances.
  takeLoadWarnings();
  for (const std::string &name : withheld) host_->services().withhold(name);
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
      // A SceneError goes to locate as it is; other exceptions bring no key, so they are placed at
      // this volumetric's server entry.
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

// After this body the remaining members go in reverse order of declaration: the module before the
// host.
RenderSession::~RenderSession() {
  // The pass ends (cleanup) before the instances go, and they go before the module.
  renderer_.reset();
  instances_.clear();
}

namespace {

// A file named in a scene read from `from`, as a scene saved in `to` must name it.
std::string rebased(const std::string &file, const fs::path &from, const fs::path &to) {
  fs::path p(file);
  if (p.empty() || p.is_absolute()) return file;
  std::error_code ec;
  fs::path target = fs::absolute(from / p, ec).lexically_normal();
  fs::path folder = fs::absolute(to, ec).lexically_normal();
  if (ec) return file;
  fs::path relative = target.lexically_relative(folder);
  // With from "/p/scenes" and to "/p/out", "img/a.png" becomes "../scenes/img/a.png". Where no
  // relative path exists, as between two drives, the full path is used.
  return relative.empty() ? target.string() : relative.generic_string();
}

void rebaseFiles(nlohmann::json &list, const fs::path &from, const fs::path &to) {
  if (!list.is_array()) return;
  for (nlohmann::json &entry : list)
    if (entry.is_object() && entry.contains("file") && entry["file"].is_string())
      entry["file"] = rebased(entry["file"].get<std::string>(), from, to);
}

}  // namespace

nlohmann::json RenderSession::savedScene(const std::string &path) {
  fs::path folder = fs::path(path).parent_path();
  // A bare file name has no parent folder, so it is taken from the current one.
  if (folder.empty()) folder = ".";
  nlohmann::json saved = source_.json();
  if (saved.is_object()) {
    fs::path from(source_.baseDir());
    if (saved.contains("images")) rebaseFiles(saved["images"], from, folder);
    if (saved.contains("objects")) rebaseFiles(saved["objects"], from, folder);
    for (auto [object, key] : {std::pair{"backdrop", "image"}, std::pair{"environment", "file"}})
      if (saved.contains(object) && saved[object].is_object() && saved[object].contains(key) &&
          saved[object][key].is_string())
        saved[object][key] = rebased(saved[object][key].get<std::string>(), from, folder);
  }
  // The module stores the images it refers to relative to the scene file: the new one.
  Scene &scene = host_->scene();
  std::string filename = scene.filename;
  scene.filename = path;
  // Puts the scene's file name back on leaving the function, also when an instance's save throws.
  struct Restore {
    Scene &scene;
    std::string filename;
    ~Restore() { scene.filename = filename; }
  } restore{scene, filename};
  for (size_t i = 0; i < instances_.size(); ++i) {
    // Relies on instances_ having the order of the scene's volumetrics, as the constructor fills
    // it.
    nlohmann::json &v = saved["volumetrics"][i];
    v.erase("settings");
    v["data"] = instances_[i]->save();
  }
  return saved;
}

Picture RenderSession::render(int frame, double time, const std::function<void(double)> &progress,
                              std::optional<PixelRect> region) {
  // The bindings hold the addresses of the instances' handlers, so instances_ must not change
  // while the renderer lives.
  if (!renderer_) {
    std::vector<VolumetricBinding> bindings;
    for (auto &v : instances_) bindings.push_back({&v->handler(), v->handle()});
    renderer_ = std::make_unique<Renderer>(*host_, std::move(bindings));
  }
  return renderer_->render(frame, time, progress, region);
}

}  // namespace horizel::host
