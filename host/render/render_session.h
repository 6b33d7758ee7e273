// Everything one render needs, made from a scene file: a host with the scene, the loaded
// module, one volumetric instance per scene volumetric (configured from its settings or
// data), and the renderer's pass over them. The program and the tests render through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/loader/module_loader.h"
#include "host/loader/volumetric_instance.h"
#include "host/render/renderer.h"
#include "host/scene_file/scene_loader.h"

namespace horizel::host {

class RenderSession {
 public:
  // Builds the scene and its volumetrics. A fault in the scene throws SceneFileError (with
  // file, line, column and key); a module that cannot be loaded throws ModuleError. The
  // module is loaded only when the scene has volumetrics. The services named in `withheld`
  // are withheld once the scene is read, before the module is loaded, as by a host that
  // lacks them (for tests).
  RenderSession(SceneSource source, const std::string &modulePath,
                const std::vector<std::string> &withheld = {});
  ~RenderSession();

  Host &host() { return *host_; }
  Scene &scene() { return host_->scene(); }
  const SceneSource &source() const { return source_; }
  // The module file the session loads (whether or not the scene has volumetrics to load it).
  const std::string &modulePath() const { return modulePath_; }
  const std::vector<std::unique_ptr<VolumetricInstance>> &volumetrics() const { return instances_; }

  // The text of the scene file with each volumetric's "settings" replaced by the module's
  // saved "data", to be written to `path`: relative file names (every file the scene names,
  // and images the module saves) are rewritten to be taken from the folder of `path`.
  std::string savedSceneText(const std::string &path);

  // One line per image whose values had to be made finite, and per plane setting outside
  // the limits of its panel (the module keeps such values), found once the volumetrics were
  // configured: "file:line:column: key: warning: ..." (without the place for an image the
  // module loaded itself).
  const std::vector<std::string> &warnings() const { return warnings_; }

  // Renders frame `frame` at `time`, whole or only `region`; the render pass starts with the
  // first frame.
  Picture render(int frame, double time, const std::function<void(double)> &progress = {},
                 std::optional<PixelRect> region = {});
  // Renders at the scene's own time.
  Picture render() {
    return render(int(std::lround(scene().render.time * scene().render.fps)), scene().render.time);
  }
  const RenderStats &lastStats() const { return renderer_->lastStats(); }
  // The next render begins a new render pass (see Renderer::restartPass): for volumetric
  // settings changed since the last one.
  void restartPass() {
    if (renderer_) renderer_->restartPass();
  }
  // Renders stop early while `flag` holds true (see Renderer::setCancel).
  void setCancel(const std::atomic<bool> *flag);

 private:
  // Moves the host's warnings about files read so far into warnings_.
  void takeLoadWarnings();

  std::unique_ptr<Host> host_;
  SceneSource source_;
  std::string modulePath_;
  std::unique_ptr<LoadedModule> module_;
  std::vector<std::unique_ptr<VolumetricInstance>> instances_;
  std::unique_ptr<Renderer> renderer_;
  std::vector<std::string> warnings_;
  const std::atomic<bool> *cancel_ = nullptr;
};

}  // namespace horizel::host
