// Follows JSON text byte by byte as the parser reads it, and tells where things are in it:
// where the value or key read last begins, and the line and column of a byte near the end of
// what has been read. Nothing is kept per byte or per line, so it costs the same however long
// the text is.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>

#include "host/json/text_position.h"

namespace horizel::host {

class JsonTextCursor {
 public:
  // Takes the next byte of the text. A value (or a key) begins at the first byte that is not
  // space after the start of the text or after '[', '{', ',' or ':'; what is inside strings
  // begins nothing. The parser reads one byte past a number before it reports it: a space or
  // punctuation in valid text, which begins nothing either.
  void read(char c) {
    size_t at = read_++;
    if (inString_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        inString_ = false;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      if (awaitsValue_) valueStart_ = positionOf(at);
      awaitsValue_ = c == '[' || c == '{' || c == ',' || c == ':';
      inString_ = c == '"';
    }
    if (c == '\n') {
      previousLineStart_ = lineStart_;
      lineStart_ = read_;
      ++lines_;
    }
  }

  // The number of bytes read.
  size_t bytesRead() const { return read_; }

  // Where the value or key read last begins: its first byte, a key's opening quote.
  TextPosition valueStart() const { return valueStart_; }

  // The line and column of byte `offset`, which is on the line being read or the one before
  // (where the parser reports its faults: at most one byte behind what it has read). An
  // offset past the bytes read is taken as the end of them.
  TextPosition positionOf(size_t offset) const {
    offset = std::min(offset, read_);
    if (offset >= lineStart_) return at(lines_, offset - lineStart_);
    return at(lines_ - 1, offset - std::min(offset, previousLineStart_));
  }

 private:
  static TextPosition at(size_t lines, size_t column) {
    auto clamp = [](size_t n) { return int(std::min<size_t>(n, INT_MAX)); };
    return {clamp(lines + 1), clamp(column + 1)};
  }

  size_t read_ = 0;
  size_t lines_ = 0;  // the '\n's read
  size_t lineStart_ = 0, previousLineStart_ = 0;
  bool inString_ = false, escaped_ = false;
  bool awaitsValue_ = true;  // no value has begun since the start or the last '[', '{', ',', ':'
  TextPosition valueStart_;
};

}  // namespace horizel::host
