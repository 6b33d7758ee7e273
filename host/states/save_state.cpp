/*
 * Turns the calls a server makes through an LWSaveState record into a byte string in memory. The
 * constructor fills the record with small lambdas; a write passes from there through guardedWrite,
 * which finds the owning SaveState through priv, to a member that appends binary or text to out_.
 * The stack open_ ties beginBlock to endBlock: in binary it tells where a length must be filled
 * in, in text its size sets the indentation.
 */
#include "host/states/save_state.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "host/core/c_guard.h"

namespace horizel::host {

namespace {

constexpr uint32_t kLeafBit = 0x80000000u;
constexpr uint32_t kLengthMask = 0x7fffffffu;

// Appends the low `bytes` bytes, highest first: 0x0102 with bytes = 2 gives 01 02.
void appendBigEndian(std::string &out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

template <class T>
uint64_t bitsOf(T value) {
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<uint32_t>(value);
  } else {
    // The unsigned type of the same width keeps the bit pattern without sign extension: an int16_t
    // of -2 becomes 0xfffe.
    return static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
  }
}

template <class T>
void appendDecimal(std::string &out, T value) {
  char text[64];
  std::to_chars_result r;
  if constexpr (std::is_same_v<T, float>) {
    r = std::to_chars(text, text + sizeof text, value);
  } else {
    r = std::to_chars(text, text + sizeof text, static_cast<int64_t>(value));
  }
  out.append(text, r.ptr);
}

void appendQuoted(std::string &out, const char *text) {
  static const char *const kHex = "0123456789abcdef";
  out.push_back('"');
  for (const char *p = text; *p; ++p) {
    // Unsigned, so that bytes from 0x80 up are not negative: they miss the control test below and
    // are copied unchanged, as in UTF-8 text.
    unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

}  // namespace

std::string blockIdText(uint32_t id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = static_cast<char>((id >> shift) & 0xff);
    // The range starts above the space, so a space in an ID also turns into '?'. 0x50444C42 gives
    // "PDLB".
    text.push_back(c >= 0x21 && c <= 0x7e ? c : '?');
  }
  return text;
}

template <class F>
void SaveState::guardedWrite(const LWSaveState *record, F &&body) noexcept {
  SaveState &state = self(record);
  // Dropping what follows a failed write keeps the data a prefix of what was meant.
  if (state.failed_) return;
  // The body returns true as its last step, so a write that breaks off part way leaves the
  // fallback of false and sets failed_.
  state.failed_ = !guarded(false, [&] {
    body(state);
    return true;
  });
}

SaveState::SaveState(IoEncoding encoding) : encoding_(encoding) {
  record_.ioMode = static_cast<int>(encoding);
  // self() gets from the C record back to this object through priv, so the object must stay at one
  // address while the record is in use.
  record_.priv = this;
  // Every entry runs through the guard: the caller is a plug-in's C code.
  record_.writeI1 = [](const LWSaveState *s, const int8_t *v, int n) {
    guardedWrite(s, [&](SaveState &state) { state.writeValues(v, n); });
  };
  record_.writeI2 = [](const LWSaveState *s, const int16_t *v, int n) {
    guardedWrite(s, [&](SaveState &state) { state.writeValues(v, n); });
  };
  record_.writeI4 = [](const LWSaveState *s, const int32_t *v, int n) {
    guardedWrite(s, [&](SaveState &state) { state.writeValues(v, n); });
  };
  record_.writeU1 = [](const LWSaveState *s, const uint8_t *v, int n) {
    guardedWrite(s, [&](SaveState &state) { state.writeValues(v, n); });
  };
  record_.writeU2 = [](const LWSaveState *s, const uint16_t *v, int n) {
    guardedWrite(s, [&](SaveState &state) { state.writeValues(v, n); });
  };
  record_.writeU4 = [](const LWSaveState *s, const uint32_t *v, int n) {
    guardedWrite(s, [&](SaveState &state) { state.writeValues(v, n); });
  };
  record_.writeFP = [](const LWSaveState *s, const float *v, int n) {
    guardedWrite(s, [&](SaveState &state) { state.writeValues(v, n); });
  };
  record_.writeStr = [](const LWSaveState *s, const char *text) {
    guardedWrite(s, [&](SaveState &state) { state.writeText(text); });
  };
  record_.beginBlk = [](const LWSaveState *s, const LWBlockIdent *ident, int leaf) {
    guardedWrite(s, [&](SaveState &state) { state.beginBlock(ident, leaf); });
  };
  record_.endBlk = [](const LWSaveState *s) {
    guardedWrite(s, [&](SaveState &state) { state.endBlock(); });
  };
  // fromRecord also takes this pointer as the mark of a record made here.
  record_.depth = &depthOf;
}

SaveState &SaveState::self(const LWSaveState *state) {
  return *static_cast<SaveState *>(state->priv);
}

// priv is read only once depth has matched, since in a record from elsewhere it may point to
// another type.
SaveState *SaveState::fromRecord(const LWSaveState *record) {
  return record && record->depth == &depthOf ? &self(record) : nullptr;
}

int SaveState::depthOf(const LWSaveState *state) {
  return self(state).depth();
}

bool SaveState::incomplete(const LWSaveState *record) {
  const SaveState *state = fromRecord(record);
  return state && state->failed_;
}

void SaveState::markIncomplete(const LWSaveState *record) {
  if (SaveState *state = fromRecord(record)) state->failed_ = true;
}

void SaveState::indent() {
  out_.append(2 * open_.size(), ' ');
}

template <class T>
void SaveState::writeValues(const T *values, int count) {
  if (!values || count <= 0) return;
  if (encoding_ == IoEncoding::Binary) {
    for (int i = 0; i < count; ++i) appendBigEndian(out_, bitsOf(values[i]), sizeof(T));
    return;
  }
  indent();
  for (int i = 0; i < count; ++i) {
    if (i) out_.push_back(' ');
    appendDecimal(out_, values[i]);
  }
  out_.push_back('\n');
}

void SaveState::writeText(const char *text) {
  if (!text) text = "";
  if (encoding_ == IoEncoding::Binary) {
    // The + 1 takes in the closing NUL, so an empty string still occupies one byte.
    out_.append(text, std::strlen(text) + 1);
    return;
  }
  indent();
  appendQuoted(out_, text);
  out_.push_back('\n');
}

void SaveState::beginBlock(const LWBlockIdent *ident, int leaf) {
  uint32_t id = ident ? ident->id : 0;
  if (encoding_ == IoEncoding::Binary) {
    appendBigEndian(out_, id, 4);
    // This is the offset of the length word, taken after the ID is written. The placeholder that
    // follows already carries the leaf flag, which endBlock reads back.
    open_.push_back(out_.size());
    appendBigEndian(out_, leaf ? kLeafBit : 0, 4);
    return;
  }
  std::string token = ident && ident->token && *ident->token ? ident->token : blockIdText(id);
  // A token is one word: whitespace would end it early on reading.
  for (char &c : token)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) c = '_';
  indent();
  out_ += "{ " + token + "\n";
  // Pushed after the opening line, so that line is indented at the outer depth and the contents
  // one step deeper.
  open_.push_back(out_.size());
}

void SaveState::endBlock() {
  if (open_.empty()) return;
  size_t at = open_.back();
  open_.pop_back();
  if (encoding_ == IoEncoding::Binary) {
    // The length leaves out the ID and the length word itself: with the word at offset 4 and 20
    // bytes written it is 20 - 8 = 12, stored as 0x8000000c for a leaf.
    uint64_t length = out_.size() - (at + 4);
    uint32_t word = static_cast<uint32_t>(static_cast<unsigned char>(out_[at])) << 24;
    word = (word & kLeafBit) | static_cast<uint32_t>(length & kLengthMask);
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<char>((word >> (24 - 8 * i)) & 0xff);
    return;
  }
  // The block was popped above, so the brace lines up with its opening line.
  indent();
  out_ += "}\n";
}

}  // namespace horizel::host
