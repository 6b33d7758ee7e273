// A C stream that closes itself, for the picture formats written and read through stdio.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace horizel::host {

struct FileCloser {
  void operator()(std::FILE *f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A stream writing to a copy of the open file `fd`, which stays open. Throws
// std::runtime_error with the reason.
inline File writeStream(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::FILE *stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
  if (!stream) {
    const int error = errno;
    if (copy >= 0) ::close(copy);
    throw std::runtime_error(std::strerror(error));
  }
  return File(stream);
}

}  // namespace horizel::host
