// Catches what libraries print to the standard error stream while a scope lives (libpng
// prints "libpng error: ..." lines of its own while OpenImageIO reads a bad PNG), so that
// the reason can go into the host's own message instead. Not for render threads: the
// stream is the process's, so use it only where nothing else prints at the same time. What
// is printed is held in memory up to 64 KiB; writes past that fail (a damaged file that makes
// a library complain at every row costs no more), and the first 4 KiB are given back.
#pragma once

#include <string>

namespace horizel::host {

class StderrCapture {
 public:
  StderrCapture();
  // Restores the stream (anything not taken is dropped).
  ~StderrCapture();
  StderrCapture(const StderrCapture &) = delete;
  StderrCapture &operator=(const StderrCapture &) = delete;

  // Restores the stream and returns what was printed meanwhile (empty when the stream could
  // not be redirected, in which case the text went to the stream as usual).
  std::string take();

 private:
  int saved_ = -1, file_ = -1;
};

}  // namespace horizel::host
