/*
 * Looks a name up among the withheld names first, then the fixed records, then the resolvers,
 * which run at each lookup. Plug-ins come in through hostGlobal, which uses whichever host is
 * current at the call.
 */
#include "host/core/service_registry.h"

#include "host/core/c_guard.h"
#include "host/core/host_state.h"

namespace horizel::host {

void *ServiceRegistry::lookup(const char *name) const {
  // Null is tested first because building a std::string from it is undefined.
  if (!name || withheld_.count(name)) return nullptr;
  if (auto it = records_.find(name); it != records_.end()) return it->second;
  if (auto it = resolvers_.find(name); it != resolvers_.end()) return it->second();
  return nullptr;
}

std::vector<std::string> ServiceRegistry::names() const {
  std::set<std::string> all;
  for (const auto &entry : records_) all.insert(entry.first);
  for (const auto &entry : resolvers_) all.insert(entry.first);
  return {all.begin(), all.end()};
}

void *hostGlobal(const char *serviceName, int /*useMode*/) {
  return guarded<void *>(nullptr, [&]() -> void * {
    HostState *host = HostState::current();
    return host ? host->services().lookup(serviceName) : nullptr;
  });
}

}  // namespace horizel::host
