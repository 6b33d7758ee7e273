// The OpenImageIO reader run in a child process: a decoder that crashes on a damaged file
// (reading past a strip whose size lies) kills the child, not the program, and the caller
// gets a refusal saying which reader failed and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pictures/oiio/oiio_image_reader.h"

namespace horizel::host {

// What a reader run in a child process gave.
struct ChildRead {
  int status = 1;  // the reader's: 0 read, 1 failed, 2 over a limit
  int width = 0, height = 0;
  bool encoded = false;    // the values are sRGB-encoded
  std::vector<float> rgb;  // width × height × 3 values, when read
  std::string error;       // why not, when not read
};

// Calls `reader` on `file` with the other arguments (see HorizelReadImageFunc) in a child
// process, which sends the size and the values it read back through a pipe straight into
// `out.rgb`, and ends. A child that dies by a signal, or ends without a whole answer, gives
// status 1 and "`readerName` failed on it (killed by signal 11: Segmentation fault)"; a child
// that cannot be started gives status 1 and the system's reason. Nothing is left behind: the
// child is waited for on every path, and killed when the caller gives up on it (memory for the
// values running out: std::bad_alloc). The child dies with the program (an interrupt).
ChildRead readInChildProcess(HorizelReadImageFunc *reader, const std::string &file,
                             const char *format, uint64_t fileBytes, uint64_t maxPixels,
                             uint64_t maxBytes, const std::string &readerName);

}  // namespace horizel::host
