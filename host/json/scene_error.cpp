/*
 * Composes the text of a fault in a scene file, leaving out the key part when the key is empty.
 */
#include "host/json/scene_error.h"

#include "host/json/message_text.h"

namespace horizel::host {

// The base is initialized first, so the text is built before `file` and `key` are moved.
SceneFileError::SceneFileError(std::string file, int line, int column, std::string key,
                               const std::string &message, FaultKind kind)
    : std::runtime_error(
          withVisibleNul(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         (key.empty() ? "" : shortenedKeyPath(key) + ": ") + message)),
      file_(std::move(file)),
      line_(line),
      column_(column),
      key_(std::move(key)),
      kind_(kind) {}

}  // namespace horizel::host
