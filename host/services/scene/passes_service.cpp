// "Horizel Passes 1": where a volumetric reports what camera rays meet on it, for the render
// passes. Offered only while the scene's render asks for passes, so that a module finds
// nothing (and does nothing more) in a render without them.
#include <array>

#include "host/core/host_state.h"
#include "host/services/standard_services.h"
#include "host/trace/module_ray_functions.h"
#include "hzpasses.h"

namespace horizel::host {

namespace {

constexpr unsigned kAllPasses = HZPASS_DEPTH | HZPASS_NORMAL | HZPASS_POSITION | HZPASS_ALBEDO |
                                HZPASS_SHADOW | HZPASS_REFLECTION | HZPASS_COVERAGE;

// One record for every set of passes, built once and never changed: the service hands out a
// record that stays valid and the same for as long as the program runs.
const std::array<HzPassesFuncs, kAllPasses + 1> passesFuncs = [] {
  std::array<HzPassesFuncs, kAllPasses + 1> funcs{};
  for (unsigned i = 0; i <= kAllPasses; ++i) funcs[i] = {i, &moduleRays::reportPass};
  return funcs;
}();

void *resolvePasses() {
  HostState *host = HostState::current();
  const unsigned wanted = host ? host->scene().render.passes & kAllPasses : 0;
  return wanted ? const_cast<HzPassesFuncs *>(&passesFuncs[wanted]) : nullptr;
}

}  // namespace

void registerPassesService(ServiceRegistry &registry) {
  registry.addResolver(HZPASSES_GLOBAL, resolvePasses);
}

}  // namespace horizel::host
