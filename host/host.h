// One stand-in host: the scene, the services answered for it, and the host's parts (image
// store, envelopes, textures, ...). The C service records reach the current host through
// Host::current(); one host is current at a time.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

#include "host/scene/scene.h"
#include "host/services/service_registry.h"

namespace horizel::host {

// A piece of host state that lives as long as its host (an image store, the envelopes...).
class HostPart {
 public:
  virtual ~HostPart() = default;
};

class Host {
 public:
  // Creates a host with every standard service registered and makes it current.
  Host();
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // The current host, or null when none exists.
  static Host *current();
  void makeCurrent();

  Scene &scene() { return scene_; }
  const Scene &scene() const { return scene_; }
  ServiceRegistry &services() { return services_; }

  // The host's part of type T, created on first use. Parts are destroyed with the host in
  // the reverse order of their creation.
  template <class T>
  T &part() {
    auto it = parts_.find(std::type_index(typeid(T)));
    if (it != parts_.end()) return static_cast<T &>(*it->second);
    auto owned = std::make_unique<T>();
    T &ref = *owned;
    parts_.emplace(std::type_index(typeid(T)), std::move(owned));
    order_.push_back(std::type_index(typeid(T)));
    return ref;
  }
  // The host's part of type T, or null when it has not been created. Creates nothing, so
  // it may be called from render threads.
  template <class T>
  T *findPart() const {
    auto it = parts_.find(std::type_index(typeid(T)));
    return it == parts_.end() ? nullptr : static_cast<T *>(it->second.get());
  }

 private:
  Scene scene_;
  ServiceRegistry services_;
  std::unordered_map<std::type_index, std::unique_ptr<HostPart>> parts_;
  std::vector<std::type_index> order_;
  Host *previous_ = nullptr;
};

}  // namespace horizel::host
