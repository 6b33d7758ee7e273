// Save states that write a server's data to memory in one of the host's two encodings.
//
// Binary: values big-endian (I1/U1 one byte, I2/U2 two, I4/U4 four, FP an IEEE float in
// four); text NUL-terminated. A block is its four-character ID, then a 32-bit word whose top
// bit is the leaf flag and whose low 31 bits are the byte length of the block's content.
//
// Text: one primitive per line, indented by block depth. A block opens with the line
// `{ TokenName` (the ident's token, or its four ID characters when it has no token) and
// closes with `}`. Numbers are decimal (floats in their shortest round-trip form); a
// string is quoted, with \\ \" \n \r \t and \xHH for other control bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lwio.h"

namespace horizel::host {

enum class IoEncoding { Binary = LWIO_BINARY, Text = LWIO_ASCII };

class SaveState {
 public:
  explicit SaveState(IoEncoding encoding);
  SaveState(const SaveState &) = delete;
  SaveState &operator=(const SaveState &) = delete;

  // The record handed to a server's save callback; valid as long as this object.
  const LWSaveState *record() const { return &record_; }
  IoEncoding encoding() const { return encoding_; }

  // The stream written so far (bytes in the binary encoding, text in the other). Blocks
  // still open have no length yet in the binary encoding; close them first.
  const std::string &data() const { return out_; }
  // Number of blocks opened and not closed.
  int depth() const { return static_cast<int>(open_.size()); }
  // False once a write failed inside the host (it ran out of memory, or a host function
  // writing through this state failed part way): the data is then not what the server meant
  // to save and must not be used. Writes after a failure are dropped.
  bool complete() const { return !failed_; }

  // For host functions handed a save state by a server: whether `record` is one of the
  // host's save states whose data is incomplete, and marking it so (records made elsewhere
  // are never incomplete and cannot be marked).
  static bool incomplete(const LWSaveState *record);
  static void markIncomplete(const LWSaveState *record);

 private:
  static SaveState &self(const LWSaveState *state);
  static SaveState *fromRecord(const LWSaveState *record);  // null when not made here
  static int depthOf(const LWSaveState *state);
  // Runs a write through the guard; a failure marks the data incomplete.
  template <class F>
  static void guardedWrite(const LWSaveState *state, F &&body) noexcept;
  template <class T>
  void writeValues(const T *values, int count);
  void writeText(const char *text);
  void beginBlock(const LWBlockIdent *ident, int leaf);
  void endBlock();
  void indent();

  IoEncoding encoding_;
  std::string out_;
  std::vector<size_t> open_;  // binary: offset of each open block's length word
  bool failed_ = false;
  LWSaveState record_{};
};

// The four ID characters of `id` as text ("PDLB"); unprintable bytes become '?'.
std::string blockIdText(uint32_t id);

}  // namespace horizel::host
