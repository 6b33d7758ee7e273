/*
 * Runs the one registry it is given through each service's register function, which adds a fixed
 * record or, as the passes service does, a resolver; a new service needs its call here.
 */
#include "host/services/standard_services.h"

namespace horizel::host {

void registerStandardServices(ServiceRegistry &registry) {
  registerItemInfoService(registry);
  registerLightInfoService(registry);
  registerSceneInfoService(registry);
  registerFogInfoService(registry);
  registerEnvironmentService(registry);
  registerGroundLightService(registry);
  registerPassesService(registry);
  registerObjectInfoService(registry);
  registerImageListService(registry);
  registerEnvelopeService(registry);
  registerChannelInfoService(registry);
  registerVParmService(registry);
  registerTextureService(registry);
  registerXPanelService(registry);
}

}  // namespace horizel::host
