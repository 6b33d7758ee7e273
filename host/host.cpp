#include "host/host.h"

#include <atomic>

#include "host/services/standard_services.h"

namespace horizel::host {

namespace {
std::atomic<size_t> partSlots{0};
}  // namespace

size_t nextPartSlot() {
  return partSlots.fetch_add(1);
}

Host::Host() {
  previous_ = current_.load();
  makeCurrent();
  registerStandardServices(services_);
}

Host::~Host() {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) parts_[*it].reset();
  Host *self = this;
  current_.compare_exchange_strong(self, previous_);
}

void Host::makeCurrent() {
  current_.store(this);
}

}  // namespace horizel::host
