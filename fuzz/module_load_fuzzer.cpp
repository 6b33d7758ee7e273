// The plane's saved data, read by its load callback through the host's load state. The first
// byte chooses the encoding (even: binary, odd: text), the rest is the stream. Whatever the
// stream, loading must not crash or leak, and what the plane then holds must save and load
// back unchanged: saving the reloaded plane gives the same stream again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/host.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "lwsdk.h"
#include "module/activation.h"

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

  // True when the load callback reported no error.
  bool load(IoEncoding encoding, std::string_view data) {
    LoadState state(encoding, data);
    return inst.load(instance, state.record()) == nullptr;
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
  plane.load(encoding, stream);
  const std::string saved = plane.save(encoding);
  Plane again;
  if (!again.load(encoding, saved)) horizel::fuzz::fail("the plane's own stream did not load");
  if (again.save(encoding) != saved) horizel::fuzz::fail("the reloaded plane saved another stream");
  return 0;
}
