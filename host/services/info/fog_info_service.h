// "LW Fog Info": the fog type is data, refreshed from the scene before each frame; the
// distances, amounts and colour are functions of time over the scene's keyed fog.
#pragma once

namespace horizel::host {

class HostState;

// Refreshes the "LW Fog Info" record of `host` from its scene.
void syncFogInfo(HostState &host);

}  // namespace horizel::host
