/*
 * Hosts one instance of a volumetric server through its whole life. The constructor activates the
 * handler and creates the instance; configure then fills it either from panel settings or from
 * saved data, and load and save pass that data through state objects. The options panel is
 * obtained on first use and serves both to apply settings and to read values back for limits and
 * warnings. Faults tied to a scene key are thrown as SceneError with a path built from the
 * caller's keyPath.
 */
#include "host/loader/volumetric_instance.h"

#include <optional>
#include <stdexcept>

#include "host/core/host_state.h"
#include "host/json/scene_error.h"
#include "host/panel/settings_warnings.h"
#include "host/settings/panel_settings.h"
#include "host/settings/saved_data_limits.h"
#include "host/states/load_state.h"

namespace horizel::host {

namespace {

void throwOnError(LWError error, const std::string &what) {
  // A null LWError means success; otherwise it is the server's message text.
  if (error) throw std::runtime_error(what + ": " + error);
}

}  // namespace

VolumetricInstance::VolumetricInstance(const LoadedModule &module, const std::string &server)
    : module_(module), server_(server) {
  // The handler points at this object's own callback tables. They must be attached before
  // activation, which is when the server fills them in.
  handler_.inst = &instFuncs_;
  handler_.item = &itemFuncs_;
  handler_.rend = &renderFuncs_;
  module.activate(LWVOLUMETRIC_HCLASS, server, LWVOLUMETRIC_VERSION, &handler_);
  // Only these three callbacks are required. The describing, loading and saving ones are optional
  // and are tested where they are used.
  if (!instFuncs_.create || !instFuncs_.destroy || !handler_.evaluate)
    throw std::runtime_error(module.path() + ": handler \"" + server +
                             "\" left its create, destroy or evaluate callback unset");
  LWError error = nullptr;
  instance_ = instFuncs_.create(instFuncs_.priv, nullptr, &error);
  // The destructor does not run when a constructor throws, and with no instance made there is none
  // to destroy.
  if (!instance_)
    throw std::runtime_error(module.path() + ": handler \"" + server + "\" created no instance" +
                             (error ? std::string(": ") + error : ""));
}

VolumetricInstance::~VolumetricInstance() {
  // The panel belongs to the host; it edits this instance's fields, so it goes first.
  if (interface_.panel)
    if (HostState *host = HostState::current())
      if (PanelStore *store = host->findPart<PanelStore>()) store->destroy(interface_.panel);
  if (instance_) instFuncs_.destroy(instance_);
}

std::string VolumetricInstance::describe() const {
  const char *text = instFuncs_.descln ? instFuncs_.descln(instance_) : nullptr;
  return text ? text : "";
}

Panel *VolumetricInstance::panel() {
  // Activated once, on first request. The flag is set after activate returns, so an activation
  // that throws is tried again on the next call. A server without an interface record gives null
  // each time.
  if (!interfaceActivated_) {
    if (!module_.findServer(LWVOLUMETRIC_ICLASS, server_)) return nullptr;
    interface_ = LWInterface{};
    // The interface has to know its instance before activation, since the panel edits that
    // instance.
    interface_.inst = instance_;
    module_.activate(LWVOLUMETRIC_ICLASS, server_, LWVOLUMETRIC_VERSION, &interface_);
    interfaceActivated_ = true;
  }
  return panelFromId(interface_.panel);
}

void VolumetricInstance::applySettings(const nlohmann::json &settings, const std::string &keyPath) {
  Panel *p = panel();
  if (!p) throw SceneError(keyPath, "the server \"" + server_ + "\" offers no options panel");
  applyPanelSettings(*p, settings, keyPath);
}

void VolumetricInstance::configure(const Volumetric &volumetric, const std::string &keyPath) {
  // Settings win over saved data when both are given; with neither, the instance keeps the state
  // it was created with.
  if (!volumetric.settings.is_null()) {
    applySettings(volumetric.settings, keyPath + ".settings");
  } else if (!volumetric.dataText.empty()) {
    try {
      load(volumetric.dataText, IoEncoding::Text);
    } catch (const std::runtime_error &e) {
      // Loading knows nothing of the scene, so its errors are rethrown under the key that held the
      // data.
      throw SceneError(keyPath + ".data", e.what());
    }
    // The module keeps what it reads: values that `settings` would have refused are refused
    // here, read back through the panel (see saved_data_limits.h).
    if (Panel *p = panel())
      if (std::optional<SettingFault> fault = settingBeyondSceneLimits(*p))
        throw SceneError(keyPath + ".data", fault->dataName + ": " + fault->message);
  }
}

std::vector<VolumetricInstance::Warning> VolumetricInstance::settingWarnings(
    const Volumetric &volumetric, const std::string &keyPath, double time) {
  Panel *p = panel();
  if (!p) return {};
  const nlohmann::json &settings = volumetric.settings;
  std::vector<Warning> out;
  // The qualifier is needed: inside this member, the plain name would find the member itself.
  for (const SettingWarning &w : host::settingWarnings(*p, time)) {
    // A warning points at the key the user wrote. For keyPath "volumetrics[0]" and a setting
    // "radius" given there, that is "volumetrics[0].settings.radius". A value from saved data is
    // placed at ".data", and one in neither at the volumetric itself; in both cases the name moves
    // into the message.
    if (settings.is_object() && settings.contains(w.dataName))
      out.push_back({keyPath + ".settings." + w.dataName, w.message});
    else if (!volumetric.dataText.empty())
      out.push_back({keyPath + ".data", w.dataName + ": " + w.message});
    else
      out.push_back({keyPath, w.dataName + ": " + w.message});
  }
  return out;
}

void VolumetricInstance::load(std::string_view data, IoEncoding encoding) {
  if (!instFuncs_.load) throw std::runtime_error("handler \"" + server_ + "\" cannot load data");
  LoadState state(encoding, data);
  const std::string what = "loading \"" + server_ + "\"";
  // The server's own error is reported first, as the most specific; the host's checks follow for a
  // load that claims success.
  throwOnError(instFuncs_.load(instance_, state.record()), what);
  // The server may take a failed read for absent data and report success.
  if (!state.complete()) throw std::runtime_error(what + ": the host failed while reading");
  // A module takes what it can of a stream and says nothing of the rest: the host refuses
  // a stream that was not read whole.
  if (std::string problem = state.problem(); !problem.empty())
    throw std::runtime_error("the saved data cannot be read: " + problem);
}

std::string VolumetricInstance::save(IoEncoding encoding) const {
  if (!instFuncs_.save) throw std::runtime_error("handler \"" + server_ + "\" cannot save data");
  SaveState state(encoding);
  const std::string what = "saving \"" + server_ + "\"";
  // The text or bytes gather in `state` and are returned only if neither the server nor the host
  // reports a failure, so a partial save never reaches the caller.
  throwOnError(instFuncs_.save(instance_, state.record()), what);
  // Writes return nothing, so the server cannot know that one failed.
  if (!state.complete()) throw std::runtime_error(what + ": the host failed while writing");
  return state.data();
}

}  // namespace horizel::host
