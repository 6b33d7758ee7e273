// How many cores this process may run on: what "every core" means for its threads. A farm's
// task, taskset or a container may allow fewer than the machine has.
#pragma once

namespace horizel::host {

// The cores in this process's CPU affinity mask; the machine's count when the mask cannot be
// read, and at least 1.
int usableCores();

}  // namespace horizel::host
