// What one stand-in host holds and its parts share: the scene, the services answered for it
// and the host's parts (image store, envelopes, textures, ...). The C service records take
// no host argument, so they reach the current host's state through HostState::current();
// one host is current at a time. A host is made as a Host (host/host.h), which registers
// the standard services.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "host/core/host_part.h"
#include "host/core/service_registry.h"
#include "host/scene/scene.h"

namespace horizel::host {

// Each part type's slot in a host's parts, numbered on first use, so that finding a part
// on a render thread is an index, not a hash lookup.
size_t nextPartSlot();
template <class T>
size_t partSlot() {
  static const size_t slot = nextPartSlot();
  return slot;
}

class HostState {
 public:
  HostState(const HostState &) = delete;
  HostState &operator=(const HostState &) = delete;

  // The current host's state, or null when no host exists. Inline: services ask for it on
  // every call.
  static HostState *current() { return current_.load(std::memory_order_acquire); }
  void makeCurrent();

  Scene &scene() { return scene_; }
  const Scene &scene() const { return scene_; }
  ServiceRegistry &services() { return services_; }

  // The host's part of type T, created on first use. Parts are destroyed with the host in
  // the reverse order of their creation.
  template <class T>
  T &part() {
    const size_t slot = partSlot<T>();
    if (slot >= parts_.size()) parts_.resize(slot + 1);
    if (!parts_[slot]) {
      parts_[slot] = std::make_unique<T>();
      order_.push_back(slot);
    }
    return static_cast<T &>(*parts_[slot]);
  }
  // The host's part of type T, or null when it has not been created. Creates nothing, so
  // it may be called from render threads.
  template <class T>
  T *findPart() const {
    const size_t slot = partSlot<T>();
    return slot < parts_.size() ? static_cast<T *>(parts_[slot].get()) : nullptr;
  }

 protected:
  // Made current on construction; on destruction the parts go first, and the host that was
  // current before becomes current again.
  HostState();
  ~HostState();

 private:
  Scene scene_;
  ServiceRegistry services_;
  std::vector<std::unique_ptr<HostPart>> parts_;  // by slot
  std::vector<size_t> order_;                     // slots in the order parts were made
  HostState *previous_ = nullptr;
  static inline std::atomic<HostState *> current_{nullptr};
};

}  // namespace horizel::host
