// Reading a scene file's JSON values: every value is checked, and a fault throws SceneError
// naming the value's key path ("objects[2].radius"), in one wording per kind of fault. A
// value read from a parsed document carries its place in the text, and so do the values
// read from it; the fault is placed there.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/json/json_positions.h"
#include "host/json/scene_error.h"
#include "host/json/text_position.h"
#include "host/scene/vec3.h"

namespace horizel::host {

// "objects" and "radius" -> "objects.radius"; "" and "render" -> "render".
std::string memberPath(const std::string &path, std::string_view key);
// "objects" and 2 -> "objects[2]".
std::string elementPath(const std::string &path, size_t index);

class JsonObject;
class JsonList;

// One value of a document, with its key path. The document must outlive it.
class JsonValue {
 public:
  // A value made in code, or one whose place is not known: its faults name the key path only.
  JsonValue(const nlohmann::json &value, std::string path)
      : value_(&value), path_(std::move(path)) {}
  // A value of a parsed document, at `position` in the text; `positions` places the values
  // read from it.
  JsonValue(const nlohmann::json &value, std::string path, const JsonPositions &positions,
            std::optional<TextPosition> position)
      : value_(&value), path_(std::move(path)), positions_(&positions), position_(position) {}

  const nlohmann::json &json() const { return *value_; }
  const std::string &path() const { return path_; }
  const std::optional<TextPosition> &position() const { return position_; }
  bool isList() const { return value_->is_array(); }
  bool isObject() const { return value_->is_object(); }

  // A finite number; one from `lo` to `hi`.
  double number() const;
  double number(double lo, double hi) const;
  // A whole number from `lo` to `hi`.
  int wholeNumber(int lo, int hi) const;
  bool boolean() const;
  // true or false, or 1 or 0 as a check box stores it.
  bool checkBox() const;
  std::string string() const;
  // Three numbers, each from `lo` to `hi` when given; `form` names them in messages.
  Vec3 triple(std::string_view form = "[x, y, z]") const;
  Vec3 triple(double lo, double hi, std::string_view form = "[x, y, z]") const;
  Vec3 color() const { return triple("[r, g, b]"); }
  Vec3 color(double lo, double hi) const { return triple(lo, hi, "[r, g, b]"); }
  // One number for all three, or three numbers; each from `lo` to `hi` when given.
  Vec3 numberOrTriple(std::string_view form = "[x, y, z]") const;
  Vec3 numberOrTriple(double lo, double hi, std::string_view form = "[x, y, z]") const;
  // The index in `words` of the string, which must be one of them.
  size_t word(std::initializer_list<std::string_view> words) const;
  // An object whose keys are all in `keys`; with no list, any keys.
  JsonObject object(std::initializer_list<std::string_view> keys) const;
  JsonObject object(const std::vector<std::string> &keys) const;
  JsonObject object() const;
  // A list of `what` ("images"), or a list with at least one.
  JsonList list(std::string_view what) const;
  JsonList nonEmptyList(std::string_view what) const;
  // A list of `min` to `max` values in a fixed order; `form` shows it: "[time, value]".
  JsonList tuple(std::string_view form, size_t min, size_t max) const;

  // Throws SceneError at this value; `kind` says when it is no fault of the input (memory
  // ran out while a file it names was read).
  [[noreturn]] void fail(const std::string &message, FaultKind kind = FaultKind::BadInput) const;

 private:
  friend class JsonObject;
  friend class JsonList;
  void checkKeys(const std::vector<std::string_view> &keys) const;

  const nlohmann::json *value_;
  std::string path_;
  const JsonPositions *positions_ = nullptr;
  std::optional<TextPosition> position_;
};

// An object whose keys have been checked.
class JsonObject {
 public:
  const nlohmann::json &json() const { return *value_; }
  const std::string &path() const { return path_; }
  bool has(std::string_view key) const;
  // The member `key`; a missing one is a fault.
  JsonValue operator[](std::string_view key) const;
  // A fault when both keys are given.
  void atMostOneOf(std::string_view first, std::string_view second) const;
  // Calls `visit` for each member, in key order.
  void forEach(const std::function<void(const std::string &, const JsonValue &)> &visit) const;

  [[noreturn]] void fail(const std::string &message) const;
  // A fault named by member `key`'s key path, placed at the member, or at the object when it
  // has no such member ("an image layer needs an "image"").
  [[noreturn]] void failMember(std::string_view key, const std::string &message) const;

 private:
  friend class JsonValue;
  explicit JsonObject(const JsonValue &value)
      : value_(&value.json()),
        path_(value.path()),
        positions_(value.positions_),
        position_(value.position()) {}
  JsonValue member(const nlohmann::json &value, std::string_view key) const;

  const nlohmann::json *value_;
  std::string path_;
  const JsonPositions *positions_;
  std::optional<TextPosition> position_;
};

// A list whose elements are read one at a time, each with its own key path.
class JsonList {
 public:
  const std::string &path() const { return path_; }
  size_t size() const { return value_->size(); }
  bool empty() const { return value_->empty(); }
  JsonValue operator[](size_t index) const;

 private:
  friend class JsonValue;
  explicit JsonList(const JsonValue &value);

  const nlohmann::json *value_;
  std::string path_;
  const JsonPositions *positions_;
  const TextPosition *elementPositions_ = nullptr;  // found once for all elements
};

}  // namespace horizel::host
