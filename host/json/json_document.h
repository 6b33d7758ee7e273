// The JSON document of a scene file: parsed from the text with every fault placed in the
// file and the place of every value kept, and freed without the library's extra copy of
// large arrays.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "host/json/json_positions.h"
#include "host/json/json_values.h"

namespace horizel::host {

// The deepest nesting of objects and arrays that a scene file may have; a real scene needs
// fewer than ten levels.
inline constexpr size_t kMaxJsonDepth = 64;

// Empties `document` from its leaves up. The library frees a container by first moving its
// elements into a new vector, which for a large array doubles the memory at the end.
void freeJsonDocument(nlohmann::json &document);

// A parsed document and where its values are in the text; freed with freeJsonDocument.
class JsonDocument {
 public:
  JsonDocument() = default;
  JsonDocument(nlohmann::json value, JsonPositions positions)
      : value_(std::move(value)), positions_(std::move(positions)) {}
  JsonDocument(JsonDocument &&) = default;
  JsonDocument &operator=(JsonDocument &&other) {
    freeJsonDocument(value_);
    value_ = std::move(other.value_);
    positions_ = std::move(other.positions_);
    return *this;
  }
  ~JsonDocument() { freeJsonDocument(value_); }

  const nlohmann::json &value() const { return value_; }
  const JsonPositions &positions() const { return positions_; }
  // The whole document as a value to read, whose faults are placed in the text.
  JsonValue root() const { return JsonValue(value_, "", positions_, positions_.root()); }
  // Where key path `path` is in the text, or its nearest enclosing path that is there.
  TextPosition positionOf(std::string_view path) const { return positions_.find(value_, path); }

 private:
  nlohmann::json value_;
  JsonPositions positions_;
};

// Parses `text`, named `fileName` in messages. Throws SceneFileError at the fault: text
// that is not JSON, a number out of range, a key given twice in one object, or nesting
// deeper than kMaxJsonDepth. Nothing recurses per level, and each array is allocated once
// at its final size.
JsonDocument parseJsonText(const std::string &text, const std::string &fileName);

}  // namespace horizel::host
