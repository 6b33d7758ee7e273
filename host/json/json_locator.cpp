#include "host/json/json_locator.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <string>

namespace horizel::host {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr size_t npos = std::string_view::npos;

class Scanner {
 public:
  Scanner(std::string_view text, size_t at) : s_(text), i_(std::min(at, text.size())) {}

  size_t at() const { return i_; }
  bool atEnd() const { return i_ >= s_.size(); }
  char peek() const { return atEnd() ? '\0' : s_[i_]; }
  void advance() {
    if (!atEnd()) ++i_;
  }
  void skipSpace() {
    while (!atEnd() && isSpace(s_[i_])) ++i_;
  }
  // Past a string whose opening quote is at the cursor.
  void skipString() {
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
    i_ = std::min(i_ + 1, s_.size());
  }
  // Past one value, counting brackets instead of descending into them.
  void skipValue() {
    skipSpace();
    char c = peek();
    if (c == '"') return skipString();
    if (c != '{' && c != '[') {
      while (!atEnd() && !isSpace(s_[i_]) && std::string_view(",:]}").find(s_[i_]) == npos) ++i_;
      return;
    }
    size_t depth = 0;
    while (!atEnd()) {
      c = s_[i_];
      if (c == '"') {
        skipString();
        continue;
      }
      ++i_;
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return;
    }
  }
  // The key whose opening quote is at the cursor, unescaped; the cursor moves past it.
  std::string key() {
    size_t start = i_;
    skipString();
    bool closed = i_ - start >= 2 && s_[i_ - 1] == '"';
    std::string_view raw = s_.substr(start + 1, i_ - start - 1 - (closed ? 1 : 0));
    if (raw.find('\\') == npos) return std::string(raw);
    auto decoded = nlohmann::json::parse(s_.substr(start, i_ - start), nullptr, false);
    return decoded.is_string() ? decoded.get<std::string>() : std::string(raw);
  }
  // Past the ':' after a key and the space around it.
  void skipColon() {
    skipSpace();
    if (peek() == ':') advance();
    skipSpace();
  }
  // Past the ',' after a member or element; false at the end of the object or array.
  bool skipComma() {
    skipSpace();
    if (peek() != ',') return false;
    advance();
    skipSpace();
    return true;
  }

 private:
  std::string_view s_;
  size_t i_;
};

// Reads "[n]" from the front of `path`; false when it does not start with an index.
bool takeIndex(std::string_view &path, size_t &index) {
  if (path.size() < 3 || path[0] != '[') return false;
  size_t close = path.find(']');
  if (close == npos || close == 1) return false;
  index = 0;
  for (size_t k = 1; k < close; ++k) {
    if (path[k] < '0' || path[k] > '9') return false;
    index = index * 10 + size_t(path[k] - '0');
  }
  path.remove_prefix(close + 1);
  return true;
}

}  // namespace

TextPosition positionOf(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  std::string_view before = text.substr(0, offset);
  size_t lines = size_t(std::count(before.begin(), before.end(), '\n'));
  size_t lineStart = before.rfind('\n');
  size_t column = offset - (lineStart == npos ? 0 : lineStart + 1);
  auto clamp = [](size_t n) { return int(std::min<size_t>(n, INT_MAX)); };
  return {clamp(lines + 1), clamp(column + 1)};
}

size_t findKeyPath(std::string_view text, std::string_view path) {
  Scanner scan(text, 0);
  scan.skipSpace();
  size_t found = scan.at();
  std::string_view rest = path;
  while (!rest.empty()) {
    if (scan.peek() == '{') {
      // The longest key that the path goes on from, so that a key with a dot in it wins
      // over a shorter one.
      size_t bestKey = npos, bestValue = 0, bestLength = 0;
      scan.advance();
      scan.skipSpace();
      while (scan.peek() == '"') {
        size_t keyAt = scan.at();
        std::string key = scan.key();
        scan.skipColon();
        bool follows =
            rest.starts_with(key) &&
            (rest.size() == key.size() || rest[key.size()] == '.' || rest[key.size()] == '[');
        if (follows && (bestKey == npos || key.size() > bestLength)) {
          bestKey = keyAt;
          bestValue = scan.at();
          bestLength = key.size();
        }
        scan.skipValue();
        if (!scan.skipComma()) break;
      }
      if (bestKey == npos) break;
      found = bestKey;
      rest.remove_prefix(bestLength);
      if (rest.starts_with('.')) rest.remove_prefix(1);
      scan = Scanner(text, bestValue);
    } else if (scan.peek() == '[') {
      size_t index = 0;
      if (!takeIndex(rest, index)) break;
      if (rest.starts_with('.')) rest.remove_prefix(1);
      scan.advance();
      scan.skipSpace();
      bool present = scan.peek() != ']' && !scan.atEnd();
      for (size_t k = 0; present && k < index; ++k) {
        scan.skipValue();
        present = scan.skipComma();
      }
      if (!present) break;
      found = scan.at();
    } else {
      break;
    }
  }
  return found;
}

size_t findMemberKey(std::string_view text, size_t objectOffset, std::string_view key) {
  Scanner scan(text, objectOffset);
  if (scan.peek() != '{') return npos;
  scan.advance();
  scan.skipSpace();
  while (scan.peek() == '"') {
    size_t keyAt = scan.at();
    if (scan.key() == key) return keyAt;
    scan.skipColon();
    scan.skipValue();
    if (!scan.skipComma()) break;
  }
  return npos;
}

}  // namespace horizel::host
