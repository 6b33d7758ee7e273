/*
 * Makes each new host current while remembering the one before, and destroys parts newest first.
 */
#include "host/core/host_state.h"

#include <atomic>

namespace horizel::host {

namespace {
std::atomic<size_t> partSlots{0};
}  // namespace

size_t nextPartSlot() {
  return partSlots.fetch_add(1);
}

HostState::HostState() {
  previous_ = current_.load();
  makeCurrent();
}

HostState::~HostState() {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) parts_[*it].reset();
  // Steps back only if this host is still current; another made current meanwhile stays.
  HostState *self = this;
  current_.compare_exchange_strong(self, previous_);
}

void HostState::makeCurrent() {
  current_.store(this);
}

}  // namespace horizel::host
