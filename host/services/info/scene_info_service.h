// The scene-wide records the host answers as data ("LW Scene Info 3", "LW Fog Info"). A
// module keeps the record's address and reads it on render threads, so the host refreshes
// it in place from its scene before each frame and never while one renders.
#pragma once

namespace horizel::host {

class HostState;

// Refreshes the "LW Scene Info 3" record of `host` from its scene.
void syncSceneInfo(HostState &host);
// Refreshes every scene-wide data record (scene info and fog info) of `host`.
void syncSceneRecords(HostState &host);

}  // namespace horizel::host
