// A place in a text file, as messages name it: the line and the column, both from 1, the
// column counted in bytes.
#pragma once

namespace horizel::host {

struct TextPosition {
  int line = 1, column = 1;
  bool operator==(const TextPosition &) const = default;
};

}  // namespace horizel::host
