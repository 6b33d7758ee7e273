/*
 * Lets a plug-in's C code read binary or text data from memory through a record of callbacks. The
 * constructor copies the bytes or splits the text into tokens, then fills the record, whose
 * reading callbacks go through guardedRead to read, readString, findBlock and endBlock. These
 * share one read position, pos_, and a stack of entered blocks whose top limits how far a read may
 * go. A successful find pushes a block and endBlock pops it, so the two must be paired. The first
 * thing found wrong is kept as text for problem(), while failed_ turns away later reads.
 */
#include "host/states/load_state.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "host/core/c_guard.h"

namespace horizel::host {

namespace {

// The second header word packs a leaf flag with the length of the content: 0x80000005 is a leaf
// block of 5 bytes.
constexpr uint32_t kLeafBit = 0x80000000u;
constexpr uint32_t kLengthMask = 0x7fffffffu;
constexpr size_t kHeaderSize = 8;

// The caller must have checked that `count` bytes stand at `at`. The cast to unsigned char keeps a
// byte such as 0xFF from being sign-extended over the higher bits. The bytes 01 02 give 1 * 256 +
// 2 = 258.
uint64_t bigEndianAt(const std::string &bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Integers are narrowed through the unsigned type of the same size, so the bit pattern is kept:
// 0xFF read as int8_t gives -1. A float takes the low 32 bits as its representation.
template <class T>
T valueFromBits(uint64_t bits) {
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
  } else {
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
  }
}

// The whole word as a T, or false when it is not one (no partial parses, no overflow).
template <class T>
bool parseWord(const std::string &word, T &value) {
  const char *first = word.data();
  const char *last = first + word.size();
  if constexpr (std::is_same_v<T, float>) {
    float parsed = 0;
    // from_chars ignores the locale and accepts no leading space or plus sign. It stops quietly at
    // the first character that does not fit, so the check of r.ptr is what refuses "12abc".
    auto r = std::from_chars(first, last, parsed);
    if (r.ec != std::errc() || r.ptr != last) return false;
    value = parsed;
    return true;
  } else {
    // Every integer type is parsed as 64 bits and then held to the range of T, so "300" read as
    // uint8_t is refused instead of wrapping to 44.
    int64_t parsed = 0;
    auto r = std::from_chars(first, last, parsed);
    if (r.ec != std::errc() || r.ptr != last) return false;
    if (parsed < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        parsed > static_cast<int64_t>(std::numeric_limits<T>::max()))
      return false;
    value = static_cast<T>(parsed);
    return true;
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A fixed set, whatever the locale: a form feed or vertical tab counts as part of a word.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name a list entry is matched by in the text encoding.
std::string tokenOf(const LWBlockIdent &ident) {
  if (ident.token && *ident.token) return ident.token;
  return blockIdText(ident.id);
}

// What a read of T expects, for a message.
template <class T>
std::string kindOf() {
  if constexpr (std::is_same_v<T, float>) {
    return "a number";
  } else {
    return std::string(std::is_unsigned_v<T> ? "an unsigned " : "a ") +
           std::to_string(sizeof(T) * 8) + "-bit whole number";
  }
}

// Text for a message: quoted, control bytes shown as '?', cut after 40 bytes.
std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < 40; ++i)
    out.push_back(static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i]);
  if (text.size() > 40) out += "...";
  return out + "\"";
}

}  // namespace

// The optional tells a failure caught by the guard (no value) from a read that ran and answered 0
// or -1 itself. The first kind alone sets failed_; data that is absent does not.
template <class R, class F>
R LoadState::guardedRead(const LWLoadState *record, R onFailure, F &&body) noexcept {
  LoadState &state = self(record);
  if (state.failed_) return onFailure;
  std::optional<R> result =
      guarded<std::optional<R>>(std::nullopt, [&]() -> std::optional<R> { return body(state); });
  state.failed_ = !result;
  return result ? *result : onFailure;
}

LoadState::LoadState(IoEncoding encoding, std::string_view data) : encoding_(encoding) {
  if (encoding == IoEncoding::Binary)
    bytes_.assign(data.data(), data.size());
  else
    tokenize(data);

  record_.ioMode = static_cast<int>(encoding);
  // The callbacks find their object through this pointer. A copied LoadState would carry a record
  // still pointing at the original, hence the deleted copy operations.
  record_.priv = this;
  // Every entry runs through the guard: the caller is a plug-in's C code.
  record_.readI1 = [](const LWLoadState *s, int8_t *v, int n) {
    return guardedRead(s, 0, [&](LoadState &state) { return state.read(v, n); });
  };
  record_.readI2 = [](const LWLoadState *s, int16_t *v, int n) {
    return guardedRead(s, 0, [&](LoadState &state) { return state.read(v, n); });
  };
  record_.readI4 = [](const LWLoadState *s, int32_t *v, int n) {
    return guardedRead(s, 0, [&](LoadState &state) { return state.read(v, n); });
  };
  record_.readU1 = [](const LWLoadState *s, uint8_t *v, int n) {
    return guardedRead(s, 0, [&](LoadState &state) { return state.read(v, n); });
  };
  record_.readU2 = [](const LWLoadState *s, uint16_t *v, int n) {
    return guardedRead(s, 0, [&](LoadState &state) { return state.read(v, n); });
  };
  record_.readU4 = [](const LWLoadState *s, uint32_t *v, int n) {
    return guardedRead(s, 0, [&](LoadState &state) { return state.read(v, n); });
  };
  record_.readFP = [](const LWLoadState *s, float *v, int n) {
    return guardedRead(s, 0, [&](LoadState &state) { return state.read(v, n); });
  };
  // Fails with -1, because 0 is a proper answer for empty text.
  record_.readStr = [](const LWLoadState *s, char *buffer, int max) {
    return guardedRead(s, -1, [&](LoadState &state) { return state.readString(buffer, max); });
  };
  record_.findBlk = [](const LWLoadState *s, const LWBlockIdent *list) -> uint32_t {
    return guardedRead(s, uint32_t{0}, [&](LoadState &state) { return state.findBlock(list); });
  };
  // The `true` is there because guardedRead needs a result to tell success from failure; the C
  // callback returns nothing.
  record_.endBlk = [](const LWLoadState *s) {
    guardedRead(s, false, [&](LoadState &state) {
      state.endBlock();
      return true;
    });
  };
  record_.depth = &depthOf;
}

// Requires a record built by this class, as `priv` is cast unchecked. Code that may hold another
// record goes through fromRecord.
LoadState &LoadState::self(const LWLoadState *state) {
  return *static_cast<LoadState *>(state->priv);
}

// The address of depthOf serves as the mark of a record made here. It is compared before `priv` is
// used, since in a foreign record that pointer may lead to anything.
LoadState *LoadState::fromRecord(const LWLoadState *record) {
  return record && record->depth == &depthOf ? &self(record) : nullptr;
}

int LoadState::depthOf(const LWLoadState *state) {
  return self(state).depth();
}

bool LoadState::incomplete(const LWLoadState *record) {
  const LoadState *state = fromRecord(record);
  return state && state->failed_;
}

void LoadState::markIncomplete(const LWLoadState *record) {
  if (LoadState *state = fromRecord(record)) state->failed_ = true;
}

// Splits the text in one pass that goes on after a fault, leaving a Bad token that no read
// accepts. The line `{ A 1 }` becomes Begin "A", Word "1" and End, at indexes 0 to 2, and the
// match of Begin is set to 2.
void LoadState::tokenize(std::string_view text) {
  size_t i = 0, n = text.size(), line = 1;
  // Indexes of the Begin tokens still waiting for a closing brace, innermost last.
  std::vector<size_t> open;
  auto bad = [&](std::string token, const std::string &why) {
    note("line " + std::to_string(line) + " of the data: " + why);
    tokens_.push_back({TokenKind::Bad, std::move(token), 0, line});
  };
  while (i < n) {
    char c = text[i];
    if (isSpace(c)) {
      if (c == '\n') ++line;
      ++i;
    } else if (c == '{') {
      ++i;
      while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
      size_t start = i;
      while (i < n && !isSpace(text[i])) ++i;
      if (i == n) {  // the writer ends every line: a stream ending here was cut short
        bad({}, "a block's name is cut short (the data ends without a line break)");
        continue;
      }
      open.push_back(tokens_.size());
      tokens_.push_back({TokenKind::Begin, std::string(text.substr(start, i - start)), 0, line});
    } else if (c == '}') {
      ++i;
      if (open.empty()) {
        bad("}", "\"}\" closes no block");
      } else {
        // Taken before the push below, so it is the index the End token is about to get.
        tokens_[open.back()].match = tokens_.size();
        open.pop_back();
        tokens_.push_back({TokenKind::End, {}, 0, line});
      }
    } else if (c == '"') {
      ++i;
      Token token{TokenKind::String, {}, 0, line};
      bool closed = false;
      // A bare line break leaves the text unclosed and is not consumed, so the main loop still
      // counts the line.
      while (i < n && text[i] != '\n') {
        char d = text[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          token.text.push_back(d);
          continue;
        }
        // A backslash as the last character of the data yields a NUL here, which falls to the
        // default case and spoils the token.
        char e = i < n ? text[i++] : '\0';
        switch (e) {
          case '\\':
            token.text.push_back('\\');
            break;
          case '"':
            token.text.push_back('"');
            break;
          case 'n':
            token.text.push_back('\n');
            break;
          case 'r':
            token.text.push_back('\r');
            break;
          case 't':
            token.text.push_back('\t');
            break;
          case 'x': {
            // Takes exactly two hex digits: \x41 gives 4 * 16 + 1 = 65, an "A". \x00 is refused,
            // since a NUL inside the text would end the reader's C string early. After a refusal
            // the digits are not skipped but scanned on as ordinary characters of a token already
            // Bad.
            int hi = i < n ? hexDigit(text[i]) : -1;
            int lo = i + 1 < n ? hexDigit(text[i + 1]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
              token.kind = TokenKind::Bad;
            } else {
              token.text.push_back(static_cast<char>(hi * 16 + lo));
              i += 2;
            }
            break;
          }
          default:
            // Scanning goes on to the closing quote, so the rest of the text is not mistaken for
            // separate tokens.
            token.kind = TokenKind::Bad;
        }
      }
      if (!closed)
        note("line " + std::to_string(line) + " of the data: text " + quoted(token.text) +
             " has no closing quote");
      else if (token.kind == TokenKind::Bad)
        note("line " + std::to_string(line) + " of the data: text " + quoted(token.text) +
             " holds an unknown escape");
      if (!closed) token.kind = TokenKind::Bad;
      tokens_.push_back(std::move(token));
    } else {
      // A word ends at white space only, so a closing brace must stand apart: "5}" is a single
      // word that neither parses as a number nor closes a block.
      size_t start = i;
      while (i < n && !isSpace(text[i])) ++i;
      std::string word(text.substr(start, i - start));
      // A number at the very end may have lost digits ("240" cut to "24"): not trusted.
      if (i == n)
        bad(word, quoted(word) + " is cut short (the data ends without a line break)");
      else
        tokens_.push_back({TokenKind::Word, std::move(word), 0, line});
    }
  }
  // Kept for place(), which has no token to take a line from at the end of the data.
  lines_ = line;
  // A block never closed runs to the end of the stream.
  for (size_t at : open) {
    // Such a block has no End token, so its match is one past the last token. The loop runs from
    // the outermost block inwards, and note() keeps the first problem, so the outermost is named.
    tokens_[at].match = tokens_.size();
    note("line " + std::to_string(tokens_[at].line) + " of the data: block " + tokens_[at].text +
         " is not closed (the data is cut short)");
  }
}

// Measured like pos_, in bytes or in tokens. For a closed text block it is the index of the End
// token, so reads stop before the brace.
size_t LoadState::limit() const {
  if (!blocks_.empty()) return blocks_.back().end;
  return encoding_ == IoEncoding::Binary ? bytes_.size() : tokens_.size();
}

// Works out first how many whole values fit: with 7 bytes left and 2-byte values, 3 are delivered
// and the odd byte stays unread. pos_ must not lie beyond limit(), or the unsigned subtraction
// would wrap.
template <class T>
int LoadState::readBinary(T *values, int count) {
  size_t available = (limit() - pos_) / sizeof(T);
  // read() has turned away counts below 1, so the cast to size_t cannot wrap.
  int delivered = static_cast<int>(std::min<size_t>(available, static_cast<size_t>(count)));
  if (delivered < count)
    note(place(pos_) + ": expected " + std::to_string(uint64_t(count) * sizeof(T)) +
         " bytes, found " + found());
  for (int i = 0; i < delivered; ++i) {
    values[i] = valueFromBits<T>(bigEndianAt(bytes_, pos_, sizeof(T)));
    pos_ += sizeof(T);
  }
  return delivered;
}

// Stops at the first token that is not a word or does not parse as T, and leaves pos_ on it. Asked
// for three integers from "1 2 x", it delivers 2 and the next read starts at x.
template <class T>
int LoadState::readText(T *values, int count) {
  size_t end = limit();
  int delivered = 0;
  while (delivered < count && pos_ < end && tokens_[pos_].kind == TokenKind::Word) {
    T value{};
    if (!parseWord(tokens_[pos_].text, value)) break;
    values[delivered++] = value;
    ++pos_;
  }
  if (delivered < count) note(place(pos_) + ": expected " + kindOf<T>() + ", found " + found());
  return delivered;
}

template <class T>
int LoadState::read(T *values, int count) {
  // A read after a failed find withdraws that find's mark, so the next endBlock closes the block
  // being read.
  lastFindFailed_ = false;
  if (!values || count <= 0) return 0;
  return encoding_ == IoEncoding::Binary ? readBinary(values, count) : readText(values, count);
}

// Answers the number of characters stored, without the NUL. Text too long for the buffer is cut
// but consumed whole: "hello" with max 4 stores "hel", answers 3, and the next read starts after
// the full text. On -1 both pos_ and the buffer are unchanged.
int LoadState::readString(char *buffer, int max) {
  lastFindFailed_ = false;
  if (!buffer || max <= 0) return -1;
  const char *text = nullptr;
  size_t length = 0, next = 0;
  if (encoding_ == IoEncoding::Binary) {
    size_t end = limit();
    const void *nul = pos_ < end ? std::memchr(bytes_.data() + pos_, '\0', end - pos_) : nullptr;
    if (!nul) {  // no terminated text before the block's end
      note(place(pos_) + ": expected text ending in a NUL byte, found " + found());
      return -1;
    }
    text = bytes_.data() + pos_;
    length = static_cast<const char *>(nul) - text;
    next = pos_ + length + 1;
  } else {
    if (pos_ >= limit() || tokens_[pos_].kind != TokenKind::String) {
      note(place(pos_) + ": expected text, found " + found());
      return -1;
    }
    text = tokens_[pos_].text.data();
    length = tokens_[pos_].text.size();
    next = pos_ + 1;
  }
  size_t kept = std::min(length, static_cast<size_t>(max - 1));
  std::memcpy(buffer, text, kept);
  buffer[kept] = '\0';
  pos_ = next;
  return static_cast<int>(kept);
}

// Searches the current level from pos_ for the first block whose id or token is in `list`, which
// ends at an entry with id 0. The order of the stream decides, not that of the list. A match is
// entered: its end and name are pushed and pos_ moves to its content.
uint32_t LoadState::findBlock(const LWBlockIdent *list) {
  // Set first and cleared on a match alone, so each unsuccessful return leaves the mark that
  // endBlock looks for.
  lastFindFailed_ = true;
  if (!list) return 0;
  const std::string wanted = list->id ? "expected block " + tokenOf(*list) : "expected a block";
  // The content of a leaf is plain data, in which any eight bytes could pass for a header. Text
  // blocks are pushed as non-leaves, so this concerns the binary encoding.
  if (!blocks_.empty() && blocks_.back().leaf) {
    note(place(pos_) + ": " + wanted + " inside block " + blockName() + ", which holds no blocks");
    return 0;
  }
  size_t end = limit();
  size_t at = pos_;
  if (encoding_ == IoEncoding::Binary) {
    while (end - at >= kHeaderSize) {
      uint32_t id = static_cast<uint32_t>(bigEndianAt(bytes_, at, 4));
      uint32_t word = static_cast<uint32_t>(bigEndianAt(bytes_, at + 4, 4));
      size_t length = word & kLengthMask;
      // Compared by subtraction, which cannot wrap because the loop ensures at least a header's 8
      // bytes. With 20 bytes left, a length of up to 12 is accepted.
      if (length > end - at - kHeaderSize) {  // a header that overruns its parent
        note(place(at) + ": block " + blockIdText(id) + " of " + std::to_string(length) +
             " bytes runs past the end of " + (blocks_.empty() ? "the data" : "its parent"));
        return 0;
      }
      for (const LWBlockIdent *entry = list; entry->id; ++entry) {
        if (entry->id != id) continue;
        // For a block at byte 0 with 5 bytes of content, the end is 8 + 5 = 13 and pos_ becomes 8.
        blocks_.push_back({at + kHeaderSize + length, (word & kLeafBit) != 0});
        names_.push_back(blockIdText(id));
        pos_ = at + kHeaderSize;
        lastFindFailed_ = false;
        return id;
      }
      at += kHeaderSize + length;
    }
    note(place(pos_) + ": " + wanted + ", found " + found());
    return 0;
  }
  for (; at < end; ++at) {
    const Token &token = tokens_[at];
    if (token.kind != TokenKind::Begin) continue;  // data nobody read is passed over
    for (const LWBlockIdent *entry = list; entry->id; ++entry) {
      // A brace followed directly by a line break makes a block with an empty name, which matches
      // no entry.
      if (token.text.empty() || tokenOf(*entry) != token.text) continue;
      // Values passed over on the way to the block are lost to the reader.
      if (size_t value = firstValueIn(pos_, at); value < at) noteUnreadValue(value);
      // The cap keeps a child's end within its parent's, so pos_ cannot pass the parent's limit.
      blocks_.push_back({std::min(token.match, end), false});
      names_.push_back(token.text);
      pos_ = at + 1;
      lastFindFailed_ = false;
      // Text is matched by token, but the caller still gets the numeric id from its own list, as
      // in the binary encoding.
      return entry->id;
    }
    at = std::min(token.match, end);  // skip the unlisted block and its closing brace
  }
  note(place(pos_) + ": " + wanted + ", found " + found());
  return 0;
}

// Leaves the innermost block and puts pos_ behind it, however much of it was read. After a failed
// find it clears the mark and does nothing else, so a reader that ends every find, matched or not,
// does not close the surrounding block by mistake.
void LoadState::endBlock() {
  if (lastFindFailed_ || blocks_.empty()) {
    lastFindFailed_ = false;
    return;
  }
  lastFindFailed_ = false;
  Block block = blocks_.back();
  // The rest of a line the reader took values from: each write is a line of its own, so
  // the values read were not what was written there. Whole lines of values at the end of a
  // block may be passed over by a reader that knows what they hold.
  if (encoding_ == IoEncoding::Text && pos_ > 0 && pos_ < block.end && isValue(pos_) &&
      isValue(pos_ - 1) && tokens_[pos_].line == tokens_[pos_ - 1].line)
    noteUnreadValue(pos_);
  // Looks from pos_ on, so a block passed over by an earlier successful find is not reported here.
  // It must run before the pops below, as the message uses names_.back().
  if (encoding_ == IoEncoding::Text)
    for (size_t at = pos_; at < block.end && at < tokens_.size(); ++at)
      if (tokens_[at].kind == TokenKind::Begin) {
        note(place(at) + ": block " + tokens_[at].text + " in block " + names_.back() +
             " left unread");
        break;
      }
  // Popped before pos_ is set, so that limit() below means the parent's end. A text block whose
  // End is token 5 leaves pos_ at 6; an unclosed one ending at 9, the token count, leaves it at 9.
  blocks_.pop_back();
  names_.pop_back();
  if (encoding_ == IoEncoding::Binary) {
    pos_ = block.end;
  } else {
    // Past the closing brace when there is one inside the parent.
    pos_ = std::min(block.end + 1, limit());
    if (block.end >= limit()) pos_ = limit();
  }
}

// Bad tokens do not count as values: tokenize has already noted a problem for each.
bool LoadState::isValue(size_t at) const {
  return at < tokens_.size() &&
         (tokens_[at].kind == TokenKind::Word || tokens_[at].kind == TokenKind::String);
}

// At a Begin it jumps to the matching End, which the loop then steps past, so values inside nested
// blocks are not taken for values of this level.
size_t LoadState::firstValueIn(size_t from, size_t to) const {
  for (size_t at = from; at < to && at < tokens_.size(); ++at) {
    if (isValue(at)) return at;
    if (tokens_[at].kind == TokenKind::Begin) at = std::min(tokens_[at].match, to);
  }
  return to;
}

// Both callers run this before they change names_, so the block named is the one the value stands
// in.
void LoadState::noteUnreadValue(size_t at) {
  const Token &token = tokens_[at];
  note(place(at) + ": " + (token.kind == TokenKind::String ? "text " : "") + quoted(token.text) +
       (blocks_.empty() ? "" : " in block " + blockName()) + " left unread");
}

// The first problem wins. The constructor tokenizes before any read, so a fault in the text's form
// takes precedence over whatever a reader then fails to get.
void LoadState::note(const std::string &what) {
  if (problem_.empty()) problem_ = what;
}

std::string LoadState::place(size_t at) const {
  if (encoding_ == IoEncoding::Binary) return "byte " + std::to_string(at) + " of the data";
  size_t line = at < tokens_.size() ? tokens_[at].line : lines_;
  return "line " + std::to_string(line) + " of the data";
}

// names_ is pushed and popped together with blocks_ in both encodings, so its last entry is the
// innermost block.
std::string LoadState::blockName() const {
  return names_.empty() ? std::string() : names_.back();
}

std::string LoadState::found() const {
  size_t end = limit();
  if (pos_ >= end)
    return blocks_.empty() ? "the end of the data" : "the end of block " + blockName();
  if (encoding_ == IoEncoding::Binary)
    return std::to_string(end - pos_) + " bytes before the end of " +
           (blocks_.empty() ? "the data" : "block " + blockName());
  const Token &token = tokens_[pos_];
  switch (token.kind) {
    case TokenKind::Begin:
      return "the start of block " + token.text;
    case TokenKind::String:
      return "text " + quoted(token.text);
    default:
      return quoted(token.text);
  }
}

// Leftover data counts only at the top level, since inside a block the reader has not finished. It
// is worked out on each call and not noted, so a later read can still take that data and clear the
// complaint.
std::string LoadState::problem() const {
  if (!problem_.empty()) return problem_;
  size_t end = encoding_ == IoEncoding::Binary ? bytes_.size() : tokens_.size();
  if (blocks_.empty() && pos_ < end) {
    std::string what = found();
    // Drops the 13 characters of "the start of ", so the message reads "block X left unread".
    if (what.rfind("the start of ", 0) == 0) what = what.substr(13);
    return place(pos_) + ": " + what + " left unread";
  }
  return {};
}

}  // namespace horizel::host
