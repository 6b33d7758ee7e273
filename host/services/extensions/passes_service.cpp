// "Horizel Passes 1": where a volumetric reports what camera rays meet on it, for the render
// passes. Offered only while the scene's render asks for passes, so that a module finds
// nothing (and does nothing more) in a render without them.
#include <vector>

#include "host/core/host_state.h"
#include "host/film/film_outputs.h"
#include "host/services/standard_services.h"
#include "host/trace/module_ray_functions.h"
#include "hzpasses.h"

namespace horizel::host {

namespace {

// One record for every set of passes, built once and never changed: the service hands out a
// record that stays valid and the same for as long as the program runs.
HzPassesFuncs *passesFuncs(unsigned wanted) {
  static std::vector<HzPassesFuncs> funcs = [] {
    std::vector<HzPassesFuncs> all(allPassBits() + 1);
    for (unsigned i = 0; i < all.size(); ++i) all[i] = {i, &moduleRays::reportPass};
    return all;
  }();
  return &funcs[wanted];
}

void *resolvePasses() {
  HostState *host = HostState::current();
  const unsigned wanted = host ? host->scene().render.passes & allPassBits() : 0;
  return wanted ? passesFuncs(wanted) : nullptr;
}

}  // namespace

void registerPassesService(ServiceRegistry &registry) {
  registry.addResolver(HZPASSES_GLOBAL, resolvePasses);
}

}  // namespace horizel::host
