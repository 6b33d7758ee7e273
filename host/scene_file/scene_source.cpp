#include "host/scene_file/scene_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace horizel::host {

SceneSource SceneSource::fromFile(const std::string &path) {
  auto unreadable = [&path](int error) {
    return SceneFileError(path, 1, 1, "",
                          std::string("cannot read the scene file: ") + std::strerror(error));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw unreadable(errno);
  // Read to the end, whatever size the file claims; a large file is held once.
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(size_t(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw unreadable(error);
    }
    if (got == 0) break;
    text.append(buffer, size_t(got));
  }
  ::close(fd);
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
  const TextPosition at = error.position() ? *error.position() : document_.positionOf(error.key());
  return SceneFileError(name_, at.line, at.column, error.key(), error.what(), error.kind());
}

}  // namespace horizel::host
