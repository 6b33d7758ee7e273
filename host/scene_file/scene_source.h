// A scene file parsed into a document that keeps where each of its values is in the text, so
// that a fault found later, at a key path, is placed in the file.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/json/json_document.h"
#include "host/json/json_values.h"
#include "host/json/scene_error.h"

namespace horizel::host {

class SceneSource {
 public:
  // Reads and parses a file. Throws SceneFileError for a file that cannot be read or is
  // not valid (see parseJsonText), at the position of the fault.
  static SceneSource fromFile(const std::string &path);
  // Reads and parses standard input to its end, named "<standard input>" in messages; its
  // relative paths are taken from the current folder. Throws as fromFile does.
  static SceneSource fromStandardInput();
  // The scene file name that stands for standard input.
  static constexpr const char *kStandardInputName = "-";
  // Parses text; `name` stands for the file in messages; relative paths in the scene are
  // taken from `baseDir`.
  static SceneSource fromText(std::string text, const std::string &name,
                              const std::string &baseDir);

  const nlohmann::json &json() const { return document_.value(); }
  // The document as a value to read; its faults carry their places in the file.
  JsonValue root() const { return document_.root(); }
  const std::string &name() const { return name_; }
  const std::string &baseDir() const { return baseDir_; }
  // The error for a fault: at the place that the fault carries, or else at its key path, or
  // the nearest enclosing path that the file has.
  SceneFileError locate(const SceneError &error) const;
  SceneFileError locate(const std::string &key, const std::string &message) const;

 private:
  std::string name_, baseDir_;
  JsonDocument document_;
};

}  // namespace horizel::host
