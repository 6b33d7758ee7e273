// What the image reader program (horizel-image-reader) writes to its standard output: this
// record, then `errorBytes` bytes of the reason when it did not read the file, or the
// width × height × 3 values it read (32-bit floats, row by row from the top left) when it did.
// Both ends are this machine's, so the numbers are in its own byte order.
#pragma once

#include <cstdint>

namespace horizel::host {

inline constexpr char kReaderAnswerMark[8] = {'H', 'Z', 'R', 'E', 'A', 'D', '1', '\0'};

// The status of an answer when the reader could not start the threads the library needs (a
// process limit, memory): no fault of the file.
inline constexpr int32_t kReaderOutOfResources = 3;

// The longest reason the reader sends.
inline constexpr uint32_t kReaderMaxErrorBytes = 511;

struct ReaderAnswer {
  char mark[8] = {};  // kReaderAnswerMark
  // The reader library's: 0 read, 1 failed, 2 over a limit; or kReaderOutOfResources.
  int32_t status = 1;
  int32_t width = 0, height = 0;
  int32_t encoded = 0;  // 1 when the values are sRGB-encoded
  uint32_t errorBytes = 0;
};

}  // namespace horizel::host
