// Scene files: JSON read into the host's scene model (docs/scene-format.md describes the
// format). Every value is checked; a fault names the file, line, column and key.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/scene_file/scene_error.h"

namespace horizel::host {

// A fault in a scene file, at a position: "file:line:column: key: message".
class SceneFileError : public std::runtime_error {
 public:
  SceneFileError(std::string file, int line, int column, std::string key,
                 const std::string &message);
  const std::string &file() const { return file_; }
  int line() const { return line_; }
  int column() const { return column_; }
  const std::string &key() const { return key_; }

 private:
  std::string file_;
  int line_, column_;
  std::string key_;
};

// The text of a scene file, parsed, with the position of every key path in it
// ("objects[2].surface.color" -> line 14, column 9).
class SceneSource {
 public:
  // Reads and parses a file. Throws SceneFileError for a file that cannot be read or is not
  // JSON (at the position of the fault).
  static SceneSource fromFile(const std::string &path);
  // Parses text; `name` stands for the file in messages; relative paths in the scene are
  // taken from `baseDir`.
  static SceneSource fromText(const std::string &text, const std::string &name,
                              const std::string &baseDir);

  const nlohmann::json &json() const { return json_; }
  const std::string &name() const { return name_; }
  const std::string &baseDir() const { return baseDir_; }
  // The error for a fault at a key path: the position of the path, or of its nearest
  // enclosing path that the file has.
  SceneFileError locate(const SceneError &error) const;
  SceneFileError locate(const std::string &key, const std::string &message) const;

 private:
  std::string name_, baseDir_;
  nlohmann::json json_;
  std::map<std::string, std::pair<int, int>> positions_;
};

// Fills `host`'s scene from a parsed scene file, replacing what was there. Object surfaces
// become variant parameters of the host's "LWVParmFuncs 2" service; images are loaded into
// the host's image store. Throws SceneError naming the key path at fault.
void buildScene(Host &host, const SceneSource &source);

// The heading and pitch (degrees) that turn an item at `from` to look at `to`.
Vec3 rotationTowards(Vec3 from, Vec3 to);

}  // namespace horizel::host
