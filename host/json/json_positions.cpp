/*
 * Records places by an array's ordinal in the text and by a member value's address, then looks
 * them up by address alone. plan comes first, since it lays out the element blocks that setElement
 * fills; setArray ties a block to its array, and endArray unties it when the lengths disagree.
 * finish sorts the array and member tables for the binary searches behind elementsOf and member,
 * after which ordinals no longer name arrays. find walks a key path down the document and asks
 * those lookups for the place of each step.
 */
#include "host/json/json_positions.h"

#include <algorithm>
#include <functional>
#include <string>

namespace horizel::host {

using nlohmann::json;

namespace {

// Reads "[n]" from the front of `path`; false when it does not start with an index.
bool takeIndex(std::string_view &path, size_t &index) {
  // The shortest index is "[0]", three bytes. "[12].x" gives 12 and leaves ".x" in `path`; when
  // the result is false, `path` is unchanged.
  if (path.size() < 3 || path[0] != '[') return false;
  size_t close = path.find(']');
  if (close == std::string_view::npos || close == 1) return false;
  index = 0;
  for (size_t k = 1; k < close; ++k) {
    if (path[k] < '0' || path[k] > '9') return false;
    index = index * 10 + size_t(path[k] - '0');
  }
  path.remove_prefix(close + 1);
  return true;
}

template <class Entry, class Key>
const Entry *lookUp(const std::vector<Entry> &entries, Key key, Key Entry::*field) {
  // `entries` must be sorted by `field`, as finish leaves them. std::less orders pointers into
  // unrelated blocks, which the built-in < does not promise.
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [field](const Entry &e, Key k) { return std::less<>()(e.*field, k); });
  return it != entries.end() && (*it).*field == key ? &*it : nullptr;
}

}  // namespace

void JsonPositions::plan(const std::vector<size_t> &arrayLengths, size_t members) {
  arrays_.reserve(arrayLengths.size());
  size_t elements = 0;
  for (size_t length : arrayLengths) {
    // Lengths 3, 0 and 2 give first entries 0, 3 and 3, and five elements in all.
    arrays_.push_back({nullptr, elements});
    elements += length;
  }
  elements_.resize(elements);
  members_.reserve(members);
}

size_t JsonPositions::plannedLength(size_t ordinal) const {
  if (ordinal >= arrays_.size()) return 0;
  // A block ends where the next array's begins, so this holds only while arrays_ is in text order,
  // before finish.
  size_t end = ordinal + 1 < arrays_.size() ? arrays_[ordinal + 1].first : elements_.size();
  return end - arrays_[ordinal].first;
}

void JsonPositions::setArray(size_t ordinal, const json &array) {
  if (ordinal < arrays_.size()) arrays_[ordinal].array = array.get_ptr<const json::array_t *>();
}

void JsonPositions::setElement(size_t ordinal, size_t index, TextPosition at) {
  // An index past the block is dropped, so it cannot overwrite the next array's places; an unknown
  // ordinal has planned length 0 and is dropped too.
  if (index < plannedLength(ordinal)) elements_[arrays_[ordinal].first + index] = at;
}

void JsonPositions::endArray(size_t ordinal, size_t length) {
  if (ordinal < arrays_.size() && length != plannedLength(ordinal))
    arrays_[ordinal].array = nullptr;
}

void JsonPositions::addMember(const json &value, TextPosition key) {
  members_.push_back({&value, key});
}

std::optional<TextPosition> JsonPositions::recordedMember(const json &value) const {
  // The table is not sorted yet, so it is searched one by one, newest first; of two entries for
  // one address the later wins.
  for (auto it = members_.rbegin(); it != members_.rend(); ++it)
    if (it->value == &value) return it->key;
  return std::nullopt;
}

void JsonPositions::finish() {
  // Arrays are numbered by the text while it is read; from here on they are found by address.
  auto byArray = [](const Array &a, const Array &b) { return std::less<>()(a.array, b.array); };
  auto byValue = [](const Member &a, const Member &b) { return std::less<>()(a.value, b.value); };
  // elements_ keeps its order, because each entry of arrays_ carries the start of its block along.
  std::sort(arrays_.begin(), arrays_.end(), byArray);
  std::sort(members_.begin(), members_.end(), byValue);
}

const TextPosition *JsonPositions::elementsOf(const json &array) const {
  const auto *values = array.get_ptr<const json::array_t *>();
  const Array *entry = values ? lookUp(arrays_, values, &Array::array) : nullptr;
  return entry ? elements_.data() + entry->first : nullptr;
}

std::optional<TextPosition> JsonPositions::element(const json &array, size_t index) const {
  const TextPosition *elements = elementsOf(array);
  // The block pointer has no length of its own, so the index is checked against the array.
  if (!elements || index >= array.size()) return std::nullopt;
  return elements[index];
}

std::optional<TextPosition> JsonPositions::member(const json &value) const {
  const Member *entry = lookUp(members_, &value, &Member::value);
  if (!entry) return std::nullopt;
  return entry->key;
}

TextPosition JsonPositions::find(const json &document, std::string_view path) const {
  const json *at = &document;
  TextPosition found = root_;
  std::string_view rest = path;
  while (!rest.empty()) {
    std::optional<TextPosition> next;
    const json *value = nullptr;
    if (at->is_object()) {
      size_t length = 0;
      for (auto it = at->begin(); it != at->end(); ++it) {
        const std::string &key = it.key();
        bool follows =
            rest.starts_with(key) &&
            (rest.size() == key.size() || rest[key.size()] == '.' || rest[key.size()] == '[');
        // With keys "a" and "a.b", the path "a.b.c" takes "a.b" and leaves ".c".
        if (follows && (!value || key.size() > length)) {
          value = &it.value();
          length = key.size();
        }
      }
      if (!value) break;
      next = member(*value);
      rest.remove_prefix(length);
    } else if (at->is_array()) {
      size_t index = 0;
      if (!takeIndex(rest, index) || index >= at->size()) break;
      value = &(*at)[index];
      next = element(*at, index);
    }
    // A value without a recorded place ends the walk, and the enclosing place found so far is the
    // answer.
    if (!next) break;
    if (rest.starts_with('.')) rest.remove_prefix(1);
    found = *next;
    at = value;
  }
  return found;
}

}  // namespace horizel::host
