#include "host/scene_file/scene_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "host/pictures/image_format.h"

namespace horizel::host {

namespace {

// The length of the UTF-8 sequence that starts `text` at `at`, or 0 when none does.
size_t utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // Overlong forms, UTF-16 surrogates and code points beyond U+10FFFF.
  const unsigned char second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

// A scene is text: a file holding a byte that text never holds (a control character other
// than tab, line feed and carriage return, or bytes that are not UTF-8) is refused as what it
// is (a picture, named by its first bytes) or at that byte, rather than shown to the JSON
// reader, whose message would print the byte.
void refuseWhatIsNotText(const std::string &text, const std::string &name) {
  int line = 1, column = 1;
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
    const size_t length = control ? 0 : utf8Length(text, at);
    if (length == 0) {
      const std::string_view head = std::string_view(text).substr(0, kImageHeadBytes);
      std::string what;
      if (const std::optional<ImageFormat> format = imageFormatOf(head))
        what = std::string("it is ") + (*format == ImageFormat::Exr ? "an " : "a ") +
               imageFormatName(*format) + " image";
      else if (std::string other = imageFormatRefusal(head); other.rfind("it is of no", 0) != 0)
        what = other.substr(0, other.find(';'));
      if (!what.empty())
        throw SceneFileError(name, 1, 1, "", "not a scene file: " + what + ", not JSON text");
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", c);
      throw SceneFileError(name, line, column, "",
                           std::string("not a scene file: it holds the byte ") + byte +
                               ", which is not text (a scene is JSON text in UTF-8)");
    }
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    at += length;
  }
}

// The text of the open file `fd` to its end, closed after; throws SceneFileError naming
// `name` when it cannot be read.
std::string readToEnd(int fd, const std::string &name, bool close) {
  auto unreadable = [&name](int error) {
    return SceneFileError(name, 1, 1, "",
                          std::string("cannot read the scene file: ") + std::strerror(error));
  };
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
      if (close) ::close(fd);
      throw unreadable(error);
    }
    if (got == 0) break;
    text.append(buffer, size_t(got));
  }
  if (close) ::close(fd);
  return text;
}

}  // namespace

SceneSource SceneSource::fromStandardInput() {
  const std::string name = "<standard input>";
  return fromText(readToEnd(STDIN_FILENO, name, false), name, ".");
}

SceneSource SceneSource::fromFile(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw SceneFileError(path, 1, 1, "",
                         std::string("cannot read the scene file: ") + std::strerror(errno));
  std::string text = readToEnd(fd, path, true);
  std::string dir = std::filesystem::path(path).parent_path().string();
  return fromText(std::move(text), path, dir.empty() ? "." : dir);
}

SceneSource SceneSource::fromText(std::string text, const std::string &name,
                                  const std::string &baseDir) {
  refuseWhatIsNotText(text, name);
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
