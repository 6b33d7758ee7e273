// Where things are in JSON text, found by scanning the text again when a fault is reported:
// nothing is kept per element, and the scan keeps no stack, however deep the text nests.
// The scan is lenient, so it also serves text that is valid only up to a fault.
#pragma once

#include <cstddef>
#include <string_view>

namespace horizel::host {

struct TextPosition {
  int line = 1, column = 1;  // from 1; the column counts bytes
};

// The line and column of byte `offset` of `text`.
TextPosition positionOf(std::string_view text, size_t offset);

// The offset where key path `path` ("objects[2].surface.color") starts in `text`: the
// opening quote of a member's key, the first byte of an array element, the root value for
// "". A path the text lacks gives its nearest enclosing path that the text has.
size_t findKeyPath(std::string_view text, std::string_view path);

// The offset of the opening quote of the first key `key` of the object whose '{' is at
// `objectOffset`; npos when the object has no such key.
size_t findMemberKey(std::string_view text, size_t objectOffset, std::string_view key);

}  // namespace horizel::host
