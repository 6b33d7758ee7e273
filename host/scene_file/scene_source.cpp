#include "host/scene_file/scene_source.h"

#include <filesystem>
#include <fstream>

namespace horizel::host {

SceneSource SceneSource::fromFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw SceneFileError(path, 1, 1, "", "cannot read the scene file");
  // Read in one piece, so that a large file is held once.
  std::streamoff size = in.tellg();
  if (size < 0) throw SceneFileError(path, 1, 1, "", "cannot read the scene file");
  std::string text(size_t(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), std::streamsize(text.size())))
    throw SceneFileError(path, 1, 1, "", "cannot read the scene file");
  std::string dir = std::filesystem::path(path).parent_path().string();
  return fromText(std::move(text), path, dir.empty() ? "." : dir);
}

SceneSource SceneSource::fromText(std::string text, const std::string &name,
                                  const std::string &baseDir) {
  SceneSource source;
  source.name_ = name;
  source.baseDir_ = baseDir;
  // The text is not kept: each value keeps its place.
  source.document_ = parseJsonText(text, name);
  return source;
}

SceneFileError SceneSource::locate(const std::string &key, const std::string &message) const {
  TextPosition at = document_.positionOf(key);
  return SceneFileError(name_, at.line, at.column, key, message);
}

SceneFileError SceneSource::locate(const SceneError &error) const {
  if (!error.position()) return locate(error.key(), error.what());
  const TextPosition &at = *error.position();
  return SceneFileError(name_, at.line, at.column, error.key(), error.what());
}

}  // namespace horizel::host
