/*
 * Registers the standard services in the constructor body, once the HostState base exists.
 */
#include "host/host.h"

#include "host/services/standard_services.h"

namespace horizel::host {

Host::Host() {
  registerStandardServices(services());
}

}  // namespace horizel::host
