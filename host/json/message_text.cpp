/*
 * Makes scene-file text fit for messages: single keys and values are cut to a byte limit, a key
 * path is cut key by key and then as a whole, and NUL characters are spelled out. The cuts go
 * through boundaryBefore, so valid UTF-8 stays valid.
 */
#include "host/json/message_text.h"

namespace horizel::host {

namespace {

const char kEllipsis[] = "\u2026";

bool continuesCharacter(char c) {
  // UTF-8 bytes after the first of a character have the form 10xxxxxx.
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where to cut `text` near `at` without splitting a UTF-8 character.
size_t boundaryBefore(std::string_view text, size_t at) {
  while (at > 0 && at < text.size() && continuesCharacter(text[at])) --at;
  return at;
}

}  // namespace

std::string withVisibleNul(std::string text) {
  // The search resumes past the six characters that replaced the NUL.
  for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 6))
    text.replace(at, 1, "\\u0000");
  return text;
}

std::string shortened(std::string_view text) {
  if (text.size() <= kMessageTextLimit) return std::string(text);
  return std::string(text.substr(0, boundaryBefore(text, kMessageTextLimit))) + kEllipsis;
}

std::string quotedText(std::string_view text) {
  return "\"" + shortened(text) + "\"";
}

std::string shortenedKeyPath(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    // Searching from start + 1 steps over the separator that opens this piece.
    size_t end = path.find_first_of(".[", start + 1);
    if (end == std::string_view::npos) end = path.size();
    // A piece keeps its leading separator; only the key after it is cut.
    size_t lead = start < path.size() && (path[start] == '.' || path[start] == '[') ? 1 : 0;
    out += path.substr(start, lead);
    out += shortened(path.substr(start + lead, end - start - lead));
    if (end == path.size()) break;
    start = end;
  }
  if (out.size() <= 2 * kMessageTextLimit) return out;
  size_t head = boundaryBefore(out, kMessageTextLimit / 2);
  // The tail keeps about the last 120 bytes, the head about 40. For 200 bytes that drops 40 to 79;
  // above 160 the two cannot overlap.
  size_t tail = boundaryBefore(out, out.size() - (kMessageTextLimit + kMessageTextLimit / 2));
  return out.substr(0, head) + kEllipsis + out.substr(tail);
}

}  // namespace horizel::host
