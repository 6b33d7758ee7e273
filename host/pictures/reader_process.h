// Image files read by the image reader program (horizel-image-reader, beside the program) in
// a process of its own, started afresh for each file: a decoder of the OpenImageIO library
// that crashes on a damaged file (reading past a strip whose size lies) ends that process,
// not the program, and the caller gets a refusal saying which reader failed and how. The new
// process inherits none of the program's library state (no thread pool, no lock held by
// another thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace horizel::host {

// What a file read by the reader program gave.
struct ReaderReply {
  int status = 1;  // the reader's: 0 read, 1 failed, 2 over a limit
  // True when no reader process could be started (a process limit, memory): a failure while
  // running, not the file's fault.
  bool notStarted = false;
  int width = 0, height = 0;
  bool encoded = false;    // the values are sRGB-encoded
  std::vector<float> rgb;  // width × height × 3 values, when read
  std::string error;       // why not, when not read
};

// What the reader program is asked to read: `file` of `fileBytes` bytes, with OpenImageIO's
// reader of `format`, refused unread over `maxPixels` pixels or `maxBytes` bytes of pixel data
// (see HorizelReadImageFunc).
struct ReaderRequest {
  std::string file;
  std::string format;
  uint64_t fileBytes = 0, maxPixels = 0, maxBytes = 0;
  // How long the reader may go without a byte of its answer before it is stopped, its file
  // refused: a decoder that loops on a damaged file must not hold the program for ever. Even
  // the largest image the limits allow decodes well within it.
  int idleSeconds = 300;
};

// The reader program among the program's files (beside it in a build, in lib/horizel/
// installed; programFile).
std::string imageReaderProgram();

// Runs `program` on `request` and takes its answer through a pipe. An answer whose size is
// more than the request allows is no answer (the values' memory is taken only once the size
// is checked). A process that dies by a signal, or ends without a whole answer, gives status 1
// and "`readerName` failed on it (killed by signal 11: Segmentation fault)"; one that cannot
// be started gives status 1 with the system's reason, and `notStarted` when that reason is a
// limit on processes or memory. The process is waited for on every path, killed first when
// the caller gives up on it (memory for the values running out: std::bad_alloc), and dies
// with the thread that started it.
ReaderReply readInReaderProcess(const std::string &program, const ReaderRequest &request,
                                const std::string &readerName);

}  // namespace horizel::host
