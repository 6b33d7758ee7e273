// "LW Object Info 4" extras the host offers to its own scene loader.
#pragma once

#include <string>

namespace horizel::host {

class HostState;

// A stable handle for the weight map `mapName` of the object at `objectIndex`, to hand a
// module where it picks a weight map (a gradient input's item). The same arguments give the
// same handle for the life of the host. Null when the object is not a mesh with that map.
// A handle selects the map of its name in whichever mesh `pntVSelect` is given, as weight
// maps are known by name. Call between frames only: it may grow the host's handle table.
void *weightMapHandle(HostState &host, size_t objectIndex, const std::string &mapName);

}  // namespace horizel::host
