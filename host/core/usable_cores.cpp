/*
 * Asks Linux for the calling thread's affinity mask, then falls back to the standard library's
 * count.
 */
#include "host/core/usable_cores.h"

#include <sched.h>

#include <thread>

namespace horizel::host {

int usableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  // May be 0 when the count is unknown.
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? int(machine) : 1;
}

}  // namespace horizel::host
