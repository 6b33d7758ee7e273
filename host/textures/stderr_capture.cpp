/*
 * Redirects the process's standard error into an in-memory file until take() or the destructor
 * puts it back; after the first take() both descriptors are -1, so another call returns an empty
 * string.
 */
#include "host/textures/stderr_capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace horizel::host {

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  file_ = ::memfd_create("horizel-stderr", MFD_CLOEXEC);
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
  std::string text;
  char buffer[512];
  ssize_t n;
  // Writing moved the offset that the duplicated descriptors share, so pread gets its own
  // position, from the start.
  off_t at = 0;
  // Only the first few kilobytes: a library's complaint, not a log.
  while (text.size() < 4096 && (n = ::pread(file_, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, size_t(n));
    at += n;
  }
  ::close(file_);
  saved_ = file_ = -1;
  return text;
}

}  // namespace horizel::host
