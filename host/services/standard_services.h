// Registers every service the host answers. Each service lives in its own file and offers
// one register function; this is the single list of them.
#pragma once

#include "host/core/service_registry.h"

namespace horizel::host {

void registerStandardServices(ServiceRegistry &registry);

void registerItemInfoService(ServiceRegistry &registry);     // "LW Item Info 3"
void registerLightInfoService(ServiceRegistry &registry);    // "LW Light Info 3"
void registerSceneInfoService(ServiceRegistry &registry);    // "LW Scene Info 3"
void registerFogInfoService(ServiceRegistry &registry);      // "LW Fog Info"
void registerEnvironmentService(ServiceRegistry &registry);  // "Horizel Environment 1"
void registerGroundLightService(ServiceRegistry &registry);  // "Horizel Ground Light 1"
void registerPassesService(ServiceRegistry &registry);       // "Horizel Passes 1"
void registerObjectInfoService(ServiceRegistry &registry);   // "LW Object Info 4"
void registerImageListService(ServiceRegistry &registry);    // "LW Image List 3"
void registerEnvelopeService(ServiceRegistry &registry);     // "Animation Envelopes"
void registerChannelInfoService(ServiceRegistry &registry);  // "Channel Info 2"
void registerVParmService(ServiceRegistry &registry);        // "LWVParmFuncs 2"
void registerTextureService(ServiceRegistry &registry);      // "Texture Functions 3"
void registerXPanelService(ServiceRegistry &registry);       // "LWXPanel"

}  // namespace horizel::host
