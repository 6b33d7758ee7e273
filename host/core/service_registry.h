// The host's services, answered by name through the GlobalFunc handed to every activation.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lwmodule.h"

namespace horizel::host {

class ServiceRegistry {
 public:
  // Registers (or replaces) the record answered for `name`.
  void add(const std::string &name, void *record) {
    resolvers_.erase(name);
    records_[name] = record;
  }
  // Registers a record found at each lookup: for data records that live in the current
  // host (scene info, fog info), refreshed by the host between frames.
  using Resolver = void *(*)();
  void addResolver(const std::string &name, Resolver resolve) {
    records_.erase(name);
    resolvers_[name] = resolve;
  }
  // Answers null for `name` from now on, as a host without that service would (for tests).
  void withhold(const std::string &name) { withheld_.insert(name); }
  void restore(const std::string &name) { withheld_.erase(name); }
  // Every name registered, withheld or not, in name order.
  std::vector<std::string> names() const;
  // The record for `name`, or null when unknown or withheld.
  void *lookup(const char *name) const;
  // The same, as the service's record type: `lookupAs<const LWItemInfo>("LW Item Info 3")`.
  template <class Record>
  Record *lookupAs(const char *name) const {
    return static_cast<Record *>(lookup(name));
  }

 private:
  std::map<std::string, void *> records_;
  std::map<std::string, Resolver> resolvers_;
  std::set<std::string> withheld_;
};

// The GlobalFunc handed to modules: answers from the current host's registry.
void *hostGlobal(const char *serviceName, int useMode);

}  // namespace horizel::host
