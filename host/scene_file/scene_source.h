// The text of a scene file and the document parsed from it; a fault found later at a key
// path is placed in the file by scanning the text again.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/json/json_document.h"
#include "host/json/scene_error.h"

namespace horizel::host {

class SceneSource {
 public:
  // Reads and parses a file. Throws SceneFileError for a file that cannot be read or is
  // not valid (see parseJsonText), at the position of the fault.
  static SceneSource fromFile(const std::string &path);
  // Parses text; `name` stands for the file in messages; relative paths in the scene are
  // taken from `baseDir`.
  static SceneSource fromText(std::string text, const std::string &name,
                              const std::string &baseDir);

  const nlohmann::json &json() const { return document_.value(); }
  const std::string &name() const { return name_; }
  const std::string &baseDir() const { return baseDir_; }
  // The error for a fault at a key path: the position of the path, or of its nearest
  // enclosing path that the file has.
  SceneFileError locate(const SceneError &error) const;
  SceneFileError locate(const std::string &key, const std::string &message) const;

 private:
  std::string name_, baseDir_, text_;
  JsonDocument document_;
};

}  // namespace horizel::host
