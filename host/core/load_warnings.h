// Warnings about the files a scene reads (images whose values had to be made finite), kept
// by the host as the files are read, for the program to show once each with the scene's
// other warnings.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host_part.h"

namespace horizel::host {

struct LoadWarning {
  // The scene file's key that named the file; empty for a file the module asked for.
  std::string key;
  std::string message;  // names the file
};

class LoadWarnings : public HostPart {
 public:
  // Adds a warning, unless one with the same message was added before.
  void add(std::string key, std::string message) {
    if (std::find(given_.begin(), given_.end(), message) != given_.end()) return;
    given_.push_back(message);
    pending_.push_back({std::move(key), std::move(message)});
  }
  // The warnings added since the last call.
  std::vector<LoadWarning> take() { return std::exchange(pending_, {}); }

 private:
  std::vector<LoadWarning> pending_;
  std::vector<std::string> given_;
};

}  // namespace horizel::host
