// An error in a scene description, named by the key path at fault ("objects[2].radius").
// The scene file loader turns the key path into the file, line and column it came from.
#pragma once

#include <stdexcept>
#include <string>

namespace horizel::host {

class SceneError : public std::runtime_error {
 public:
  SceneError(std::string key, const std::string &message)
      : std::runtime_error(message), key_(std::move(key)) {}
  const std::string &key() const { return key_; }

 private:
  std::string key_;
};

}  // namespace horizel::host
