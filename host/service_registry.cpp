/*
 * Finds services by name for the current host; a null, withheld or unknown name gives null, and so
 * does having no current host.
 */
#include "host/service_registry.h"

#include "host/host.h"

namespace horizel::host {

void *ServiceRegistry::lookup(const char *name) const {
  if (!name || withheld_.count(name)) return nullptr;
  auto it = records_.find(name);
  return it == records_.end() ? nullptr : it->second;
}

void *hostGlobal(const char *serviceName, int /*useMode*/) {
  Host *host = Host::current();
  return host ? host->services().lookup(serviceName) : nullptr;
}

}  // namespace horizel::host
