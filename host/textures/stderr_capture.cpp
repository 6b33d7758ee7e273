#include "host/textures/stderr_capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace horizel::host {

namespace {

// What the file may hold, whatever a library prints: it may not grow past this size, so a
// damaged file that makes a library complain at every row takes no more memory than this.
constexpr off_t kMaxCapturedBytes = 64 * 1024;

// Only the first few kilobytes are given back: a library's complaint, not a log.
constexpr size_t kMaxTakenBytes = 4096;

// A file of kMaxCapturedBytes that cannot grow: a write that would go past its end fails.
// Its offset, shared with the standard error stream duplicated onto it, says how much was
// written.
int boundedMemoryFile() {
  const int fd = ::memfd_create("horizel-stderr", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (::ftruncate(fd, kMaxCapturedBytes) != 0 ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  file_ = boundedMemoryFile();
  if (file_ < 0) return;
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    ::close(file_);
    saved_ = file_ = -1;
  }
}

StderrCapture::~StderrCapture() {
  take();
}

std::string StderrCapture::take() {
  if (file_ < 0) return {};
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  const off_t written = ::lseek(file_, 0, SEEK_CUR);
  std::string text(written > 0 ? std::min(size_t(written), kMaxTakenBytes) : 0, '\0');
  size_t got = 0;
  for (ssize_t n; got < text.size() &&
                  (n = ::pread(file_, text.data() + got, text.size() - got, off_t(got))) > 0;)
    got += size_t(n);
  text.resize(got);
  ::close(file_);
  saved_ = file_ = -1;
  // Writes refused past the bound leave the streams' error flags set, which would silence
  // std::cerr for good.
  std::clearerr(stderr);
  std::cerr.clear();
  return text;
}

}  // namespace horizel::host
