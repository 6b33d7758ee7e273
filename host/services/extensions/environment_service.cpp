// "Horizel Environment 1": the environment's light on a surface, with and without the
// geometry in the way, for a module that compares the two (a shadow catcher), and its
// radiance along a direction (a ground showing the panorama's floor). Offered only while the
// scene has an environment, so that a module finds nothing where there is none.
#include "host/core/host_state.h"
#include "host/services/standard_services.h"
#include "host/trace/module_ray_functions.h"
#include "lwsdk.h"

namespace horizel::host {

namespace {

HzEnvironmentFuncs environmentFuncs{&moduleRays::environmentLight,
                                    &moduleRays::environmentRadiance};

void *resolveEnvironment() {
  HostState *host = HostState::current();
  return host && host->scene().environment ? &environmentFuncs : nullptr;
}

}  // namespace

void registerEnvironmentService(ServiceRegistry &registry) {
  registry.addResolver(HZENVIRONMENT_GLOBAL, resolveEnvironment);
}

}  // namespace horizel::host
