// The JSON document of a scene file: parsed from the text with every fault placed in the
// file, and freed without the library's extra copy of large arrays.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace horizel::host {

// The deepest nesting of objects and arrays that a scene file may have; a real scene needs
// fewer than ten levels.
inline constexpr size_t kMaxJsonDepth = 64;

// Parses `text`, named `fileName` in messages. Throws SceneFileError at the fault: text
// that is not JSON, a number out of range, a key given twice in one object, or nesting
// deeper than kMaxJsonDepth. Nothing recurses per level, and each array is allocated once
// at its final size.
nlohmann::json parseJsonText(const std::string &text, const std::string &fileName);

// Empties `document` from its leaves up. The library frees a container by first moving its
// elements into a new vector, which for a large array doubles the memory at the end.
void freeJsonDocument(nlohmann::json &document);

// A parsed document that is freed with freeJsonDocument.
class JsonDocument {
 public:
  JsonDocument() = default;
  explicit JsonDocument(nlohmann::json value) : value_(std::move(value)) {}
  JsonDocument(JsonDocument &&) = default;
  JsonDocument &operator=(JsonDocument &&other) {
    freeJsonDocument(value_);
    value_ = std::move(other.value_);
    return *this;
  }
  ~JsonDocument() { freeJsonDocument(value_); }

  const nlohmann::json &value() const { return value_; }

 private:
  nlohmann::json value_;
};

}  // namespace horizel::host
