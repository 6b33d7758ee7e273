#include "host/json/json_document.h"

#include <iterator>
#include <utility>
#include <vector>

#include "host/json/json_locator.h"
#include "host/json/json_values.h"
#include "host/json/message_text.h"
#include "host/json/scene_error.h"

namespace horizel::host {

using nlohmann::json;

namespace {

// Walks the text for the parser and tells how many bytes it has handed out, so that an
// event knows where in the text it is.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char *;
  using reference = const char &;

  CountingIterator(const char *at, size_t *read) : at_(at), read_(read) {}
  reference operator*() const { return *at_; }
  CountingIterator &operator++() {
    ++at_;
    ++*read_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator &other) const { return at_ == other.at_; }

 private:
  const char *at_;
  size_t *read_;
};

// The number of values in each array of the text, in the order of their '['. Only the
// values are counted, so that text that is not JSON cannot ask for more than it holds.
std::vector<size_t> arrayLengths(const std::string &text) {
  struct Open {
    bool array;
    size_t index;             // in the counts, for an array
    bool awaitsValue = true;  // after the '[' or a ','
  };
  std::vector<size_t> counts;
  std::vector<Open> open;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (!open.empty() && open.back().array) {
      Open &array = open.back();
      if (c == ',') {
        array.awaitsValue = true;
      } else if (c != ']' && array.awaitsValue) {
        ++counts[array.index];
        array.awaitsValue = false;
      }
    }
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"';) i += text[i] == '\\' ? 2 : 1;
    } else if (c == '[' || c == '{') {
      // The parse stops at this depth; nothing past it is read.
      if (open.size() >= kMaxJsonDepth) break;
      open.push_back({c == '[', counts.size()});
      if (c == '[') counts.push_back(0);
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
    }
  }
  return counts;
}

// Builds the document from the parser's events, checking what the parser lets through.
class DocumentBuilder {
 public:
  DocumentBuilder(const std::string &text, const std::string &fileName, const size_t &read)
      : text_(text), fileName_(fileName), read_(read), arrayLengths_(arrayLengths(text)) {}
  ~DocumentBuilder() { freeJsonDocument(document_); }

  json takeDocument() { return std::move(document_); }

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(json::number_integer_t value) { return add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return add(value); }
  bool number_float(json::number_float_t value, const std::string &) { return add(value); }
  bool string(json::string_t &value) { return add(std::move(value)); }
  bool binary(json::binary_t &value) { return add(std::move(value)); }

  bool start_object(size_t) { return open(json::object()); }
  bool start_array(size_t) {
    json array = json::array();
    // Allocated once at its size: appending would double it, and copy it, as it grows.
    if (nextArray_ < arrayLengths_.size())
      array.get_ref<json::array_t &>().reserve(arrayLengths_[nextArray_++]);
    return open(std::move(array));
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t &name) {
    Frame &frame = frames_.back();
    frame.key = name;
    if (frame.value->contains(name)) {
      // The parser has just read the closing quote of the second key.
      size_t again = openingQuoteBefore(read_ - 1);
      size_t first = findMemberKey(text_, frame.offset, name);
      TextPosition a = positionOf(text_, first), b = positionOf(text_, again);
      fail(again, nextPath(),
           "duplicate key " + quotedText(name) + ": first at " + std::to_string(a.line) + ":" +
               std::to_string(a.column) + ", again at " + std::to_string(b.line) + ":" +
               std::to_string(b.column));
    }
    member_ = &(*frame.value)[name];
    return true;
  }

  bool parse_error(size_t position, const std::string &lastToken,
                   const nlohmann::detail::exception &error) {
    if (error.id == 406)  // the parser's number overflow; its token is the number
      fail(position - std::min(position, lastToken.size()), nextPath(),
           "number out of range: " + shortened(lastToken));
    fail(position > 0 ? position - 1 : 0, "", "not valid JSON (" + syntaxMessage(error) + ")");
  }

 private:
  struct Frame {
    json *value;
    size_t offset;    // of the '{' or '['
    std::string key;  // of the member being read, in an object
  };

  // Puts a value where the innermost object or array expects one; returns where it went.
  json *place(json &&value) {
    if (frames_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    json &into = *frames_.back().value;
    if (into.is_array()) {
      into.push_back(std::move(value));
      return &into.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool add(json &&value) {
    place(std::move(value));
    return true;
  }
  bool open(json &&container) {
    // The parser has just read the '{' or '['.
    if (frames_.size() >= kMaxJsonDepth)
      fail(read_ - 1, nextPath(),
           "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    frames_.push_back({place(std::move(container)), read_ - 1, {}});
    return true;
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

  // The parser tells no positions, so a key's start is found back from its closing quote.
  size_t openingQuoteBefore(size_t closing) const {
    for (size_t i = closing; i-- > 0;) {
      if (text_[i] != '"') continue;
      size_t backslashes = 0;
      while (backslashes < i && text_[i - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return i;
    }
    return 0;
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

  [[noreturn]] void fail(size_t offset, const std::string &path, const std::string &message) const {
    TextPosition at = positionOf(text_, offset);
    throw SceneFileError(fileName_, at.line, at.column, path, message);
  }

  const std::string &text_;
  const std::string &fileName_;
  const size_t &read_;
  std::vector<size_t> arrayLengths_;
  size_t nextArray_ = 0;
  json document_;
  std::vector<Frame> frames_;
  json *member_ = nullptr;
};

}  // namespace

json parseJsonText(const std::string &text, const std::string &fileName) {
  size_t read = 0;
  DocumentBuilder builder(text, fileName, read);
  CountingIterator begin(text.data(), &read), end(text.data() + text.size(), &read);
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
