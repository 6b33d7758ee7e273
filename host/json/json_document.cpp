#include "host/json/json_document.h"

#include <iterator>
#include <utility>
#include <vector>

#include "host/json/json_text_cursor.h"
#include "host/json/message_text.h"
#include "host/json/scene_error.h"

namespace horizel::host {

using nlohmann::json;

namespace {

// Walks the text for the parser and shows each byte it hands out to a cursor, so that an
// event knows where in the text it is.
class CursorIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char *;
  using reference = const char &;

  CursorIterator(const char *at, JsonTextCursor *cursor) : at_(at), cursor_(cursor) {}
  reference operator*() const { return *at_; }
  CursorIterator &operator++() {
    cursor_->read(*at_);
    ++at_;
    return *this;
  }
  CursorIterator operator++(int) {
    CursorIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CursorIterator &other) const { return at_ == other.at_; }

 private:
  const char *at_;
  JsonTextCursor *cursor_;
};

// What the text holds, counted before it is parsed: the number of values in each array, in
// the order of their '[', and the number of object members. Only values and keys are
// counted, so that text that is not JSON cannot ask for more than it holds.
struct TextCounts {
  std::vector<size_t> arrayLengths;
  size_t members = 0;
};

TextCounts countValues(const std::string &text) {
  struct Open {
    bool array;
    size_t index;             // in the lengths, for an array
    bool awaitsValue = true;  // after the '[' or '{' or a ',': a value, or a key in an object
  };
  TextCounts counts;
  std::vector<Open> open;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (!open.empty()) {
      Open &inner = open.back();
      if (c == ',') {
        inner.awaitsValue = true;
      } else if (inner.array && c != ']' && inner.awaitsValue) {
        ++counts.arrayLengths[inner.index];
        inner.awaitsValue = false;
      } else if (!inner.array && c == '"' && inner.awaitsValue) {
        ++counts.members;
        inner.awaitsValue = false;
      }
    }
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"';) i += text[i] == '\\' ? 2 : 1;
    } else if (c == '[' || c == '{') {
      // The parse stops at this depth; nothing past it is read.
      if (open.size() >= kMaxJsonDepth) break;
      open.push_back({c == '[', counts.arrayLengths.size()});
      if (c == '[') counts.arrayLengths.push_back(0);
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
    }
  }
  return counts;
}

// Builds the document from the parser's events, with the place of each value, checking
// what the parser lets through.
class DocumentBuilder {
 public:
  DocumentBuilder(const std::string &text, const std::string &fileName,
                  const JsonTextCursor &cursor)
      : fileName_(fileName), cursor_(cursor) {
    TextCounts counts = countValues(text);
    positions_.plan(counts.arrayLengths, counts.members);
  }
  ~DocumentBuilder() { freeJsonDocument(document_); }

  JsonDocument takeDocument() {
    positions_.finish();
    return JsonDocument(std::move(document_), std::move(positions_));
  }

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(json::number_integer_t value) { return add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return add(value); }
  bool number_float(json::number_float_t value, const std::string &) { return add(value); }
  bool string(json::string_t &value) { return add(std::move(value)); }
  bool binary(json::binary_t &value) { return add(std::move(value)); }

  bool start_object(size_t) { return open(json::object()) != nullptr; }
  bool start_array(size_t) {
    size_t ordinal = nextArray_++;
    json array = json::array();
    // Allocated once at its size: appending would double it, and copy it, as it grows.
    array.get_ref<json::array_t &>().reserve(positions_.plannedLength(ordinal));
    json *placed = open(std::move(array));
    positions_.setArray(ordinal, *placed);
    frames_.back().array = ordinal;
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() {
    positions_.endArray(frames_.back().array, frames_.back().value->size());
    return close();
  }

  bool key(json::string_t &name) {
    Frame &frame = frames_.back();
    frame.key = name;
    // The parser has just read the closing quote of the key.
    TextPosition at = cursor_.valueStart();
    auto existing = frame.value->find(name);
    if (existing != frame.value->end()) {
      TextPosition first = positions_.recordedMember(*existing).value_or(at);
      fail(at, nextPath(),
           "duplicate key " + quotedText(name) + ": first at " + std::to_string(first.line) + ":" +
               std::to_string(first.column) + ", again at " + std::to_string(at.line) + ":" +
               std::to_string(at.column));
    }
    member_ = &(*frame.value)[name];
    positions_.addMember(*member_, at);
    return true;
  }

  bool parse_error(size_t position, const std::string &lastToken,
                   const nlohmann::detail::exception &error) {
    if (error.id == 406)  // the parser's number overflow; its token is the number
      fail(cursor_.positionOf(position - std::min(position, lastToken.size())), nextPath(),
           "number out of range: " + shortened(lastToken));
    fail(cursor_.positionOf(position > 0 ? position - 1 : 0), "",
         "not valid JSON (" + syntaxMessage(error) + ")");
  }

 private:
  struct Frame {
    json *value;
    size_t array = 0;  // the ordinal of an array in the text
    std::string key;   // of the member being read, in an object
  };

  // Puts a value where the innermost object or array expects one, and notes where it
  // begins in the text; returns where it went.
  json *place(json &&value) {
    TextPosition at = cursor_.valueStart();
    if (frames_.empty()) {
      document_ = std::move(value);
      positions_.setRoot(at);
      return &document_;
    }
    Frame &frame = frames_.back();
    json &into = *frame.value;
    if (into.is_array()) {
      positions_.setElement(frame.array, into.size(), at);
      into.push_back(std::move(value));
      return &into.back();
    }
    *member_ = std::move(value);  // its place is its key's, noted with the key
    return member_;
  }
  bool add(json &&value) {
    place(std::move(value));
    return true;
  }
  json *open(json &&container) {
    // The parser has just read the '{' or '['.
    if (frames_.size() >= kMaxJsonDepth)
      fail(cursor_.positionOf(cursor_.bytesRead() - 1), nextPath(),
           "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    json *placed = place(std::move(container));
    frames_.push_back({placed, 0, {}});
    return placed;
  }
  bool close() {
    frames_.pop_back();
    return true;
  }

  // The key path of the value that the parser reads next.
  std::string nextPath() const {
    std::string path;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const json &value = *frames_[i].value;
      bool innermost = i + 1 == frames_.size();
      if (value.is_object())
        path = memberPath(path, frames_[i].key);
      else
        path = elementPath(path, value.size() - (innermost ? 0 : 1));
    }
    return path;
  }

  // The parser's message from "parse error" on, with the text it last read shortened.
  static std::string syntaxMessage(const nlohmann::detail::exception &error) {
    std::string what = error.what();
    size_t at = what.find("parse error");
    what = what.substr(at == std::string::npos ? 0 : at);
    const std::string lead = "last read: '";
    size_t start = what.find(lead);
    if (start == std::string::npos) return what;
    start += lead.size();
    size_t end = what.rfind("'; expected ");
    if (end == std::string::npos || end < start) end = what.rfind('\'');
    if (end == std::string::npos || end < start) return what;
    return what.substr(0, start) + shortened(std::string_view(what).substr(start, end - start)) +
           what.substr(end);
  }

  [[noreturn]] void fail(TextPosition at, const std::string &path,
                         const std::string &message) const {
    throw SceneFileError(fileName_, at.line, at.column, path, message);
  }

  const std::string &fileName_;
  const JsonTextCursor &cursor_;
  JsonPositions positions_;
  size_t nextArray_ = 0;
  json document_;
  std::vector<Frame> frames_;
  json *member_ = nullptr;
};

}  // namespace

JsonDocument parseJsonText(const std::string &text, const std::string &fileName) {
  JsonTextCursor cursor;
  DocumentBuilder builder(text, fileName, cursor);
  CursorIterator begin(text.data(), &cursor), end(text.data() + text.size(), &cursor);
  json::sax_parse(begin, end, &builder);
  return builder.takeDocument();
}

void freeJsonDocument(json &document) {
  // Containers whose elements are being freed, innermost last; an element is freed once it
  // is empty itself, so no container is freed with elements in it.
  std::vector<json *> open;
  if (document.is_structured()) open.push_back(&document);
  while (!open.empty()) {
    json &container = *open.back();
    if (container.empty()) {
      open.pop_back();
      continue;
    }
    json &last = container.is_array() ? container.back() : std::prev(container.end()).value();
    if (last.is_structured() && !last.empty()) {
      open.push_back(&last);
    } else if (container.is_array()) {
      container.get_ref<json::array_t &>().pop_back();
    } else {
      container.erase(std::prev(container.end()));
    }
  }
  document = nullptr;
}

}  // namespace horizel::host
