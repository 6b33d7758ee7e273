// The plane's saved data, read by its load callback through the host's load state. The first
// byte chooses the encoding (even: binary, odd: text), the rest is the stream. Whatever the
// stream, loading must not crash or leak, the host's checks of it (what was not read, and
// values a scene's settings could not give, read back through the plane's panel) must not
// either, and what the plane then holds must save and load back unchanged and whole: saving
// the reloaded plane gives the same stream again, and the host finds nothing unread in it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/host.h"
#include "host/panel/panel.h"
#include "host/settings/saved_data_limits.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "lwsdk.h"
#include "module/activation.h"
#include "panel/options_panel.h"

using namespace horizel::host;

namespace {

struct Plane {
  LWInstanceFuncs inst{};
  LWItemFuncs item{};
  LWRenderFuncs rend{};
  LWVolumetricHandler handler{};
  LWInstance instance = nullptr;

  Plane() {
    handler.inst = &inst;
    handler.item = &item;
    handler.rend = &rend;
    if (horizel::activateHandler(LWVOLUMETRIC_VERSION, hostGlobal, &handler, nullptr) != AFUNC_OK)
      horizel::fuzz::fail("the handler refused activation");
    LWError error = nullptr;
    instance = inst.create(inst.priv, nullptr, &error);
    if (!instance) horizel::fuzz::fail("the handler created no instance");
  }
  ~Plane() { inst.destroy(instance); }
  Plane(const Plane &) = delete;
  Plane &operator=(const Plane &) = delete;

  // True when the load callback reported no error; `unread` receives what the host's load
  // state found not read whole.
  bool load(IoEncoding encoding, std::string_view data, std::string &unread) {
    LoadState state(encoding, data);
    bool loaded = inst.load(instance, state.record()) == nullptr;
    unread = state.problem();
    return loaded;
  }
  // The host's check of the values held against a scene's limits, through the plane's panel.
  void checkLimits() {
    LWInterface iface{};
    iface.inst = instance;
    if (horizel::activateInterface(LWVOLUMETRIC_VERSION, hostGlobal, &iface, nullptr) != AFUNC_OK)
      horizel::fuzz::fail("the interface refused activation");
    Panel *panel = panelFromId(iface.panel);
    if (!panel) horizel::fuzz::fail("the interface made no panel");
    std::optional<SettingFault> fault = settingBeyondSceneLimits(*panel);
    if (fault && fault->dataName.empty()) horizel::fuzz::fail("a fault without its setting");
    Host::current()->part<PanelStore>().destroy(iface.panel);
  }
  std::string save(IoEncoding encoding) {
    SaveState state(encoding);
    if (LWError error = inst.save(instance, state.record()))
      horizel::fuzz::fail(std::string("save reported: ") + error);
    if (state.depth() != 0) horizel::fuzz::fail("save left a block open");
    return state.data();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const IoEncoding encoding = data[0] % 2 ? IoEncoding::Text : IoEncoding::Binary;
  const std::string_view stream(reinterpret_cast<const char *>(data) + 1, size - 1);
  Host host;
  Plane plane;
  std::string unread;
  plane.load(encoding, stream, unread);
  plane.checkLimits();
  const std::string saved = plane.save(encoding);
  Plane again;
  if (!again.load(encoding, saved, unread))
    horizel::fuzz::fail("the plane's own stream did not load");
  if (!unread.empty()) horizel::fuzz::fail("the plane's own stream was not read whole: " + unread);
  if (again.save(encoding) != saved) horizel::fuzz::fail("the reloaded plane saved another stream");
  return 0;
}
