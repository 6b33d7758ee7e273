// The host's handle on one instance of a volumetric handler server of a loaded module: the
// handler record the server filled at activation (the renderer calls through it), the
// instance it created, its options panel and its saved data.
//
// The module must stay loaded, and the host that was current when the instance was made
// must stay current, for as long as the instance lives.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/loader/module_loader.h"
#include "host/panel/panel.h"
#include "host/scene/scene.h"
#include "host/states/save_state.h"
#include "lwvolume.h"

namespace horizel::host {

class VolumetricInstance {
 public:
  // Activates the "VolumetricHandler" server `server` of `module` (interface version 4) and
  // creates an instance with the server's defaults. Throws ModuleError when the module has
  // no such server, ActivationError when the activation refuses, std::runtime_error when
  // the handler record is incomplete or create gives no instance.
  explicit VolumetricInstance(const LoadedModule &module,
                              const std::string &server = "Vethra_Horizel");
  // Destroys the instance.
  ~VolumetricInstance();
  VolumetricInstance(const VolumetricInstance &) = delete;
  VolumetricInstance &operator=(const VolumetricInstance &) = delete;

  const std::string &server() const { return server_; }
  // The handler record and the instance, for the renderer's own calls (valid while this
  // object lives).
  const LWVolumetricHandler &handler() const { return handler_; }
  LWInstance handle() const { return instance_; }

  // The server's one-line description ("" when it gives none).
  std::string describe() const;

  // The instance's options panel: activates the "VolumetricInterface" server of the same
  // name on first use with an LWInterface whose inst is this instance. Null when the module
  // has no interface server or builds no panel; throws ActivationError when it refuses.
  Panel *panel();

  // Applies a scene's `settings` object by data name (see applyPanelSettings). `keyPath`
  // names the object ("volumetrics[0].settings"). Throws SceneError naming the key at fault,
  // also when the module offers no panel.
  void applySettings(const nlohmann::json &settings, const std::string &keyPath);
  // Applies a scene's volumetric: its `settings` object, or else its `data` text. `keyPath`
  // names the volumetric ("volumetrics[0]"). Throws SceneError, for data also when it is not
  // read whole or gives a value `settings` could not (saved_data_limits.h).
  void configure(const Volumetric &volumetric, const std::string &keyPath);

  // Settings now held that the panel would not allow (see settings_warnings.h), after
  // configure: each as the key path of the setting under `keyPath` ("volumetrics[0]") and
  // the warning. Values from the scene's settings are keyed by their setting
  // ("volumetrics[0].settings.Kr"), others by where they came from ("volumetrics[0].data").
  // None when the server offers no panel.
  struct Warning {
    std::string key, message;
  };
  std::vector<Warning> settingWarnings(const Volumetric &volumetric, const std::string &keyPath,
                                       double time);

  // Reads the module's own saved stream with its load callback. Throws std::runtime_error
  // with the module's error text when load reports one, when a read failed in the host, and
  // with what was not read when the stream was not read whole (LoadState::problem).
  void load(std::string_view data, IoEncoding encoding = IoEncoding::Text);
  // Writes the instance with its save callback. Throws std::runtime_error on an error text,
  // or when a write failed in the host (the data would be incomplete).
  std::string save(IoEncoding encoding = IoEncoding::Text) const;

 private:
  const LoadedModule &module_;
  std::string server_;
  LWInstanceFuncs instFuncs_{};
  LWItemFuncs itemFuncs_{};
  LWRenderFuncs renderFuncs_{};
  LWVolumetricHandler handler_{};
  LWInstance instance_ = nullptr;
  LWInterface interface_{};
  bool interfaceActivated_ = false;
};

}  // namespace horizel::host
