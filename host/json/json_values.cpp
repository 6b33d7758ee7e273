/*
 * Turns JSON nodes into checked C++ values, throwing SceneError at the first rule a value breaks.
 * A JsonValue tests the node's type before converting it, and hands out a JsonObject or JsonList
 * only once the node is known to be of that kind. Those views make new JsonValues for their
 * children, extending the key path and looking up the text position on the way, so a fault deep in
 * the document can name its own place. All three hold pointers into the document and copy only the
 * path.
 */
#include "host/json/json_values.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "host/json/message_text.h"
#include "host/json/scene_error.h"

namespace horizel::host {

using nlohmann::json;

namespace {

// "a", "b" and "c" -> "\"a\", \"b\", \"c\"".
template <class Words>
std::string quotedList(const Words &words) {
  std::string list;
  for (const auto &w : words) list += (list.empty() ? "" : ", ") + quotedText(w);
  return list;
}

// Stream formatting keeps bounds short in messages: 0.5 gives "0.5", where std::to_string would
// give "0.500000".
std::string numberText(double d) {
  std::ostringstream text;
  text << d;
  return text.str();
}

}  // namespace

std::string memberPath(const std::string &path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string elementPath(const std::string &path, size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

void JsonValue::fail(const std::string &message, FaultKind kind) const {
  throw SceneError(path_, message, position_, kind);
}

double JsonValue::number() const {
  if (!value_->is_number()) fail("expected a number");
  double d = value_->get<double>();
  // NaN compares false with both bounds, so the range test in number(lo, hi) would let it through
  // without this check.
  if (!std::isfinite(d)) fail("expected a finite number");
  return d;
}

double JsonValue::number(double lo, double hi) const {
  double d = number();
  if (d < lo || d > hi) fail("expected a number from " + numberText(lo) + " to " + numberText(hi));
  return d;
}

int JsonValue::wholeNumber(int lo, int hi) const {
  // A value that is not a number becomes 0.5, which fails the whole-number test below, so wrong
  // type, fraction and range share one message. 3.0 is accepted as 3.
  double d = value_->is_number() ? value_->get<double>() : 0.5;
  if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi)
    fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  // The cast cannot overflow: d is whole and lies between two ints by now.
  return int(d);
}

bool JsonValue::boolean() const {
  if (!value_->is_boolean()) fail("expected true or false");
  return value_->get<bool>();
}

bool JsonValue::checkBox() const {
  // Only integer nodes count here, so 1.0 is refused although it equals 1.
  if (value_->is_number_integer() && (*value_ == 0 || *value_ == 1)) return *value_ == 1;
  if (!value_->is_boolean()) fail("expected true, false, 1 or 0");
  return value_->get<bool>();
}

std::string JsonValue::string() const {
  if (!value_->is_string()) fail("expected a string");
  return value_->get<std::string>();
}

Vec3 JsonValue::triple(std::string_view form) const {
  // Infinite bounds turn off the range test only; number() still refuses NaN and infinity in each
  // element.
  return triple(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                form);
}

Vec3 JsonValue::triple(double lo, double hi, std::string_view form) const {
  // The array test matters as well as the size: an object with three members also has size 3.
  if (!value_->is_array() || value_->size() != 3)
    fail("expected three numbers " + std::string(form));
  // Reading through a JsonList gives each number its own path, so a bad second one is reported at
  // "color[1]" rather than "color".
  JsonList list(*this);
  return {list[0].number(lo, hi), list[1].number(lo, hi), list[2].number(lo, hi)};
}

Vec3 JsonValue::numberOrTriple(std::string_view form) const {
  return numberOrTriple(-std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity(), form);
}

Vec3 JsonValue::numberOrTriple(double lo, double hi, std::string_view form) const {
  if (value_->is_number()) {
    double d = number(lo, hi);
    return {d, d, d};
  }
  // One wording for both forms, whichever of them the value missed.
  if (!value_->is_array() || value_->size() != 3)
    fail("expected a number or three numbers " + std::string(form));
  return triple(lo, hi, form);
}

// The result is a position in the caller's own list, so reordering that list changes what the
// caller gets: with "a", "b", "c", the string "b" gives 1.
size_t JsonValue::word(std::initializer_list<std::string_view> words) const {
  if (!value_->is_string()) fail("expected one of " + quotedList(words));
  const std::string &given = value_->get_ref<const std::string &>();
  size_t index = 0;
  for (std::string_view w : words) {
    if (given == w) return index;
    ++index;
  }
  fail("unknown value " + quotedText(given) + "; expected one of " + quotedList(words));
}

// Stops at the first unknown key and places the fault at that member, not at the object. An empty
// `keys` allows no members at all, unlike object() without arguments. Keys that are absent pass
// here and are reported when operator[] asks for them.
void JsonValue::checkKeys(const std::vector<std::string_view> &keys) const {
  if (!value_->is_object()) fail("expected an object");
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    bool known = false;
    for (std::string_view k : keys) known = known || it.key() == k;
    if (!known)
      JsonObject(*this)
          .member(it.value(), it.key())
          .fail("unknown key " + quotedText(it.key()) +
                (keys.empty() ? "" : "; expected one of " + quotedList(keys)));
  }
}

JsonObject JsonValue::object(std::initializer_list<std::string_view> keys) const {
  checkKeys(std::vector<std::string_view>(keys));
  return JsonObject(*this);
}

JsonObject JsonValue::object(const std::vector<std::string> &keys) const {
  // The views point into the caller's strings and are needed only during the check; the returned
  // JsonObject keeps no key list.
  checkKeys(std::vector<std::string_view>(keys.begin(), keys.end()));
  return JsonObject(*this);
}

JsonObject JsonValue::object() const {
  if (!value_->is_object()) fail("expected an object");
  return JsonObject(*this);
}

JsonList JsonValue::list(std::string_view what) const {
  if (!value_->is_array()) fail("expected a list of " + std::string(what));
  return JsonList(*this);
}

JsonList JsonValue::nonEmptyList(std::string_view what) const {
  if (!value_->is_array() || value_->empty())
    fail("expected a non-empty list of " + std::string(what));
  return JsonList(*this);
}

JsonList JsonValue::tuple(std::string_view form, size_t min, size_t max) const {
  if (!value_->is_array() || value_->size() < min || value_->size() > max)
    fail("expected " + std::string(form));
  return JsonList(*this);
}

bool JsonObject::has(std::string_view key) const {
  return value_->contains(std::string(key));
}

// `value` must be the node inside the document, not a copy, since the returned JsonValue keeps its
// address.
JsonValue JsonObject::member(const nlohmann::json &value, std::string_view key) const {
  std::string path = memberPath(path_, key);
  if (!positions_) return JsonValue(value, std::move(path));
  return JsonValue(value, std::move(path), *positions_, positions_->member(value));
}

JsonValue JsonObject::operator[](std::string_view key) const {
  auto it = value_->find(std::string(key));
  // The fault carries the object's path and position, with the missing key named in the message;
  // failMember puts the key into the path instead.
  if (it == value_->end()) fail("missing key " + quotedText(key));
  return member(*it, key);
}

// A member set to null still counts as given. The fault is placed at `second`.
void JsonObject::atMostOneOf(std::string_view first, std::string_view second) const {
  if (has(first) && has(second))
    failMember(second,
               "give either " + quotedText(first) + " or " + quotedText(second) + ", not both");
}

// The JsonValue passed to `visit` is a temporary, so a visitor that wants it later must copy it,
// not keep the reference.
void JsonObject::forEach(
    const std::function<void(const std::string &, const JsonValue &)> &visit) const {
  for (auto it = value_->begin(); it != value_->end(); ++it)
    visit(it.key(), member(it.value(), it.key()));
}

void JsonObject::fail(const std::string &message) const {
  throw SceneError(path_, message, position_);
}

void JsonObject::failMember(std::string_view key, const std::string &message) const {
  auto it = value_->find(std::string(key));
  // This call does not return, so the throw below is reached only when the member is absent and
  // the object's position has to serve.
  if (it != value_->end()) member(*it, key).fail(message);
  throw SceneError(memberPath(path_, key), message, position_);
}

JsonList::JsonList(const JsonValue &value)
    : value_(&value.json()), path_(value.path()), positions_(value.positions_) {
  if (positions_) elementPositions_ = positions_->elementsOf(*value_);
}

// `index` must be below size(); nothing here checks it.
JsonValue JsonList::operator[](size_t index) const {
  const nlohmann::json &element = (*value_)[index];
  std::string path = elementPath(path_, index);
  if (!positions_) return JsonValue(element, std::move(path));
  std::optional<TextPosition> at;
  // Without element positions the element has no place of its own, but it still receives
  // `positions_`, through which values read from it can be placed.
  if (elementPositions_) at = elementPositions_[index];
  return JsonValue(element, std::move(path), *positions_, at);
}

}  // namespace horizel::host
