// Load states that read a server's data from memory in either of the host's encodings
// (save_state.h describes both).
//
// Reading never goes past the end of the block being read (or of the stream at the top
// level) and never past the data given. A malformed stream reads as absent data: a read
// delivers only the whole values present and well-formed before the block's end, a find
// that meets a block header it cannot trust finds nothing, and readStr answers -1 for text
// that is not there or not terminated. Nothing is rejected silently in a way that could
// disturb the data around it: an unsuccessful find leaves the read position where it was,
// so a later find with another list still sees the blocks the failed one passed over.
//
// What a reader could not get is recorded all the same, so that the host can refuse data
// that was not read whole although the reader (whose contract is to take what it can) said
// nothing: see problem().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/states/save_state.h"
#include "lwio.h"

namespace horizel::host {

class LoadState {
 public:
  LoadState(IoEncoding encoding, std::string_view data);
  LoadState(const LoadState &) = delete;
  LoadState &operator=(const LoadState &) = delete;

  // The record handed to a server's load callback; valid as long as this object.
  const LWLoadState *record() const { return &record_; }
  IoEncoding encoding() const { return encoding_; }
  // Number of blocks entered and not left.
  int depth() const { return static_cast<int>(blocks_.size()); }
  // False once a read failed inside the host (it ran out of memory, or a host function
  // reading through this state failed part way) rather than for want of data: what the
  // server made of the stream is then not what it holds. Reads after a failure find nothing.
  bool complete() const { return !failed_; }

  // For host functions handed a load state by a server: whether `record` is one of the
  // host's load states whose reading failed, and marking it so (records made elsewhere are
  // never incomplete and cannot be marked).
  static bool incomplete(const LWLoadState *record);
  static void markIncomplete(const LWLoadState *record);

  // Why the stream, as read so far, was not read whole; empty when it was. Once the reader is
  // done, it is the first of: the stream is malformed (text cut short in a value or a block
  // name, a block never closed, a "}" closing nothing, text without its closing quote or
  // with an unknown escape); a read that delivered fewer values than asked (the block or the
  // stream ended, or what stood there was not a value of the kind asked for), a string
  // that was not there, or a find that found none of its blocks; a block the reader passed
  // over unread when it ended the block around it; in the text encoding, values a find
  // passed over on the way to its block, and the rest of a line the reader read values
  // from when it ended the block (whole lines of values at the end of a block may be passed
  // over, as a reader that recognises what they hold may skip them); anything left after
  // the reader's last read at the top level. Placed by line ("line 4 of the data: ...") in
  // the text encoding and by byte offset in the binary one.
  std::string problem() const;

 private:
  enum class TokenKind { Begin, End, String, Word, Bad };
  struct Token {
    TokenKind kind;
    std::string text;  // block token name, string value or word
    size_t match = 0;  // Begin: index of its closing End (tokens_.size() when unclosed)
    size_t line = 0;   // from 1
  };
  struct Block {
    size_t end;  // binary: byte offset after the content; text: index of the closing End
    bool leaf;
  };

  static LoadState &self(const LWLoadState *state);
  static LoadState *fromRecord(const LWLoadState *record);  // null when not made here
  static int depthOf(const LWLoadState *state);
  // Runs a read through the guard; a failure marks the reading incomplete and gives
  // `onFailure`, as does every read after it.
  template <class R, class F>
  static R guardedRead(const LWLoadState *state, R onFailure, F &&body) noexcept;
  void tokenize(std::string_view text);
  size_t limit() const;
  template <class T>
  int readBinary(T *values, int count);
  template <class T>
  int readText(T *values, int count);
  template <class T>
  int read(T *values, int count);
  int readString(char *buffer, int max);
  uint32_t findBlock(const LWBlockIdent *list);
  void endBlock();
  // Text encoding: whether the token at `at` is a value (a word or text), and the first
  // value in [from, to) outside the blocks there (`to` when none).
  bool isValue(size_t at) const;
  size_t firstValueIn(size_t from, size_t to) const;
  // Records the value at `at`, in the block the read position is in, as left unread.
  void noteUnreadValue(size_t at);
  // Records `what` as the problem unless one is recorded already.
  void note(const std::string &what);
  // "line 4 of the data" (text) or "byte 12 of the data" (binary) for a token or offset.
  std::string place(size_t at) const;
  // What stands at the read position: "\"abc\"", "the start of block X", "the end of the data".
  std::string found() const;
  // The block the read position is in ("" at the top level), by its name.
  std::string blockName() const;

  IoEncoding encoding_;
  std::string bytes_;          // binary stream
  std::vector<Token> tokens_;  // text stream
  size_t pos_ = 0;             // byte offset (binary) or token index (text)
  size_t lines_ = 1;           // text: lines of the stream
  std::vector<Block> blocks_;
  std::vector<std::string> names_;  // text: the names of the blocks in blocks_
  bool lastFindFailed_ = false;
  bool failed_ = false;
  std::string problem_;
  LWLoadState record_{};
};

}  // namespace horizel::host
