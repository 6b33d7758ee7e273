// "Horizel Ground Light 1": the indirect light on a surface with the objects and without
// them, and the backdrop plate where a point appears in the camera, for a volumetric that
// stands for the ground. Offered only while the scene's radiosity rays meet the volumetrics
// or bounce, so that a module finds nothing in a scene without them.
#include <array>

#include "host/core/host_state.h"
#include "host/scene/scene_limits.h"
#include "host/services/standard_services.h"
#include "host/trace/module_ray_functions.h"
#include "lwsdk.h"

namespace horizel::host {

namespace {

// One record for each number of bounces, never changed: the record handed out stays valid
// and the same for as long as the program runs.
const std::array<HzGroundLightFuncs, limits::kMaxRadiosityBounces + 1> groundLightFuncs = [] {
  std::array<HzGroundLightFuncs, limits::kMaxRadiosityBounces + 1> funcs{};
  for (int i = 0; i < int(funcs.size()); ++i)
    funcs[size_t(i)] = {i, &moduleRays::indirectLight, &moduleRays::plate};
  return funcs;
}();

void *resolveGroundLight() {
  HostState *host = HostState::current();
  if (!host) return nullptr;
  const Scene &scene = host->scene();
  if (scene.radiosity == RadiosityMode::Off ||
      (scene.radiosity != RadiosityMode::MonteCarlo && !scene.radiosityVolumetrics))
    return nullptr;
  const int bounces = scene.radiosity == RadiosityMode::MonteCarlo ? scene.radiosityBounces : 0;
  if (bounces < 0 || bounces > limits::kMaxRadiosityBounces) return nullptr;
  return const_cast<HzGroundLightFuncs *>(&groundLightFuncs[size_t(bounces)]);
}

}  // namespace

void registerGroundLightService(ServiceRegistry &registry) {
  registry.addResolver(HZGROUNDLIGHT_GLOBAL, resolveGroundLight);
}

}  // namespace horizel::host
