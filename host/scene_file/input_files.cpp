/*
 * Checks and reads input files within limits that the environment can change. Every check returns
 * a text that finishes a sentence about the file, and an empty text means no problem. The path
 * checks use stat, while readInputFile repeats the kind and size checks on the descriptor it has
 * opened, so that they hold for the file it reads.
 */
#include "host/scene_file/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace horizel::host {

namespace {

uint64_t positiveFromEnvironment(const char *name, uint64_t fallback, uint64_t unit) {
  const char *text = std::getenv(name);
  if (!text || !*text) return fallback;
  char *end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  // strtoull accepts a minus sign and wraps the value, hence the test for '-'. The division rules
  // out overflow before the multiplication below: with a unit of 1 << 20, "512" gives 536870912,
  // while "12x" and "0" give the fallback.
  if (errno || *end || value == 0 || text[0] == '-' || value > UINT64_MAX / unit) return fallback;
  return uint64_t(value) * unit;
}

std::string modeProblem(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  return {};
}

// Leaves the stat result in `st`, so the caller can take the size without a second call.
std::string kindProblem(const std::string &path, struct stat &st) {
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  return modeProblem(st);
}

std::string sizeProblem(uint64_t bytes) {
  uint64_t limit = inputLimits().maxFileBytes;
  if (bytes > limit)
    return "is " + std::to_string(bytes) + " bytes, more than the limit of " +
           std::to_string(limit >> 20) + " MiB (raise it with HORIZEL_MAX_INPUT_MB)";
  return {};
}

// Closes the descriptor when it goes.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

InputLimits inputLimits() {
  InputLimits limits;
  // The fallback is already in bytes and is not multiplied by the unit.
  limits.maxFileBytes =
      positiveFromEnvironment("HORIZEL_MAX_INPUT_MB", kDefaultMaxInputBytes, uint64_t(1) << 20);
  limits.maxImagePixels =
      std::min(positiveFromEnvironment("HORIZEL_MAX_IMAGE_PIXELS", kDefaultMaxImagePixels, 1),
               kLargestMaxImagePixels);
  return limits;
}

std::string fileKindProblem(const std::string &path) {
  struct stat st {};
  return kindProblem(path, st);
}

std::string inputFileProblem(const std::string &path, uint64_t *size) {
  struct stat st {};
  std::string problem = kindProblem(path, st);
  if (!problem.empty()) return problem;
  uint64_t bytes = uint64_t(st.st_size);
  // Stored before the limit is checked, so the caller learns the size of a refused file too.
  if (size) *size = bytes;
  return sizeProblem(bytes);
}

std::string readInputFile(const std::string &path, std::string &contents) {
  // Non-blocking, so that opening a pipe does not wait for a writer; a regular file reads
  // the same either way.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return std::strerror(errno);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return std::strerror(errno);
  if (std::string problem = modeProblem(st); !problem.empty()) return problem;
  uint64_t bytes = uint64_t(st.st_size);
  if (std::string problem = sizeProblem(bytes); !problem.empty()) return problem;
  // Allocated only after the size check, which bounds the memory taken.
  contents.assign(size_t(bytes), '\0');
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::read(file.fd, contents.data() + done, contents.size() - done);
    // A signal interrupted the read before any data came, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) break;  // the file shrank while it was read
    done += size_t(n);
  }
  contents.resize(done);  // what grew meanwhile is not read
  return {};
}

}  // namespace horizel::host
