// One stand-in host: the host's state (core/host_state.h: the scene, the services, the
// parts) with every standard service registered. The entry points make one; the parts of
// the host below reach it through HostState::current().
#pragma once

#include "host/core/host_state.h"

namespace horizel::host {

class Host : public HostState {
 public:
  // Creates a host with every standard service registered and makes it current.
  Host();

  // The current host, or null when none exists. Every host state is made as a Host.
  static Host *current() { return static_cast<Host *>(HostState::current()); }
};

}  // namespace horizel::host
