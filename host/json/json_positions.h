// Where each value of a parsed JSON document stands in its text, recorded by the parser as it
// reads the value, so that a fault found later is placed without reading the text again. The
// document's values have no room for it, so it is kept beside them, by value:
//   - an array element: its first byte, in one table of all elements, a block per array;
//   - an object member: the opening quote of its key;
//   - the root: the first byte of the text that is not space.
// About 8 bytes per element and 16 per member and per array, in three flat tables sorted
// once the document is read.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "host/json/text_position.h"

namespace horizel::host {

class JsonPositions {
 public:
  // ---- Recording, by the parser ------------------------------------------------------------

  // Makes room for the arrays of the text, given the number of elements of each in the order
  // of their '[', and for `members` object members.
  void plan(const std::vector<size_t> &arrayLengths, size_t members);
  // The number of elements planned for the `ordinal`-th array of the text (from 0).
  size_t plannedLength(size_t ordinal) const;
  void setRoot(TextPosition at) { root_ = at; }
  // The `ordinal`-th array of the text is `array`; its elements are at the positions set.
  void setArray(size_t ordinal, const nlohmann::json &array);
  void setElement(size_t ordinal, size_t index, TextPosition at);
  // The array has been read whole with `length` elements: as many as planned in valid text;
  // should they differ, its elements are left without places.
  void endArray(size_t ordinal, size_t length);
  // `value` is the value of a member whose key is at `key`.
  void addMember(const nlohmann::json &value, TextPosition key);
  // Where a member recorded so far is; for a fault while parsing (a slow search).
  std::optional<TextPosition> recordedMember(const nlohmann::json &value) const;
  // Readies the tables for looking up; called once the whole document is read.
  void finish();

  // ---- Looking up --------------------------------------------------------------------------

  TextPosition root() const { return root_; }
  // The places of all elements of `array`, in order; null for an array of another document.
  const TextPosition *elementsOf(const nlohmann::json &array) const;
  // Element `index` of `array`; nothing for an array or member of another document.
  std::optional<TextPosition> element(const nlohmann::json &array, size_t index) const;
  std::optional<TextPosition> member(const nlohmann::json &value) const;
  // Where key path `path` ("objects[2].surface.color") is in `document`: a member's key, an
  // element's first byte, the root for "". A path that the document lacks gives its nearest
  // enclosing path that it has. Where keys could be read two ways ("a.b" as one key or two),
  // the longest key wins.
  TextPosition find(const nlohmann::json &document, std::string_view path) const;

 private:
  struct Array {
    const nlohmann::json::array_t *array;  // stays where it is when its value is moved
    size_t first;                          // its first element's entry in elements_
  };
  struct Member {
    const nlohmann::json *value;
    TextPosition key;
  };

  TextPosition root_;
  std::vector<Array> arrays_;  // in the order of the text, then of `array`
  std::vector<TextPosition> elements_;
  std::vector<Member> members_;  // in the order of the text, then of `value`
};

}  // namespace horizel::host
