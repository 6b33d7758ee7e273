// Faults in a scene: SceneError names the key path at fault ("objects[2].radius"), and its
// place in the file when the value at fault came with one; SceneFileError places it in the
// file, as "file:line:column: key: message".
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "host/json/message_text.h"
#include "host/json/text_position.h"

namespace horizel::host {

// Whose fault a scene's fault is: memory or processes running out while a file the scene
// names is read is a failure while running (exit status 1, which a farm retries), not the
// input's fault.
enum class FaultKind { BadInput, WhileRunning };

// Messages show a NUL character from the scene as \u0000 (see withVisibleNul): what() ends at
// the first NUL.
class SceneError : public std::runtime_error {
 public:
  SceneError(std::string key, const std::string &message,
             std::optional<TextPosition> position = std::nullopt,
             FaultKind kind = FaultKind::BadInput)
      : std::runtime_error(withVisibleNul(message)),
        key_(std::move(key)),
        position_(position),
        kind_(kind) {}
  const std::string &key() const { return key_; }
  const std::optional<TextPosition> &position() const { return position_; }
  FaultKind kind() const { return kind_; }

 private:
  std::string key_;
  std::optional<TextPosition> position_;
  FaultKind kind_;
};

class SceneFileError : public std::runtime_error {
 public:
  // The message shows the key path with over-long keys shortened; key() keeps it whole.
  SceneFileError(std::string file, int line, int column, std::string key,
                 const std::string &message, FaultKind kind = FaultKind::BadInput);
  const std::string &file() const { return file_; }
  int line() const { return line_; }
  int column() const { return column_; }
  const std::string &key() const { return key_; }
  FaultKind kind() const { return kind_; }

 private:
  std::string file_;
  int line_, column_;
  std::string key_;
  FaultKind kind_;
};

}  // namespace horizel::host
