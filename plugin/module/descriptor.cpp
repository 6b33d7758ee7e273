// The module's front door: the exported descriptor and its server table.
#include "base/c_guard.h"
#include "base/server_identity.h"
#include "gradient/gradient_context.h"
#include "lwsdk.h"
#include "module/activation.h"

namespace horizel {
namespace {

// The token carries no meaning; it only has to be non-null.
void *startup() {
  return reinterpret_cast<void *>(static_cast<uintptr_t>(4));
}

// The host may keep the module's texture callbacks past the last plane (a plane that was
// never destroyed); none may outlive the module.
void shutdown(void * /*token*/) {
  guardedVoid([] { destroyGradientInputContext(); });
}

const ServerRecord serverTable[] = {
    {LWVOLUMETRIC_HCLASS, kServerName, activateHandler, nullptr},
    {LWVOLUMETRIC_ICLASS, kServerName, activateInterface, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace
}  // namespace horizel

extern "C" {
// The only symbol the plug-in exports.
__attribute__((visibility("default")))
ModuleDescriptor _mod_descrip = {MOD_SYSSYNC,      MOD_SYSVER,        MOD_MACHINE,
                                 horizel::startup, horizel::shutdown, horizel::serverTable};
}
