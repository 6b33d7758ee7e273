#include "host/files/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace horizel::host {

namespace {

// The variable's value times `unit`: empty when it is not set (or set to nothing), the
// reason in `problem` when it is not a whole number from 1 up to what fits 64 bits in `unit`s.
std::optional<uint64_t> positiveFromEnvironment(const char *name, uint64_t unit,
                                                std::string &problem) {
  const char *text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  const uint64_t most = UINT64_MAX / unit;
  char *end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  const bool digitsOnly = std::strspn(text, "0123456789") == std::strlen(text);
  if (!digitsOnly || errno || value == 0 || value > most) {
    problem = std::string(name) + "=" + text + ": expected a whole number from 1 to " +
              std::to_string(most);
    return std::nullopt;
  }
  return uint64_t(value) * unit;
}

std::string modeProblem(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  return {};
}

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
  std::string ignored;
  limits.maxFileBytes = positiveFromEnvironment("HORIZEL_MAX_INPUT_MB", uint64_t(1) << 20, ignored)
                            .value_or(kDefaultMaxInputBytes);
  limits.maxImagePixels = std::min(positiveFromEnvironment("HORIZEL_MAX_IMAGE_PIXELS", 1, ignored)
                                       .value_or(kDefaultMaxImagePixels),
                                   kLargestMaxImagePixels);
  return limits;
}

std::string inputLimitsProblem() {
  std::string problem;
  positiveFromEnvironment("HORIZEL_MAX_INPUT_MB", uint64_t(1) << 20, problem);
  if (problem.empty()) positiveFromEnvironment("HORIZEL_MAX_IMAGE_PIXELS", 1, problem);
  return problem;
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
  contents.assign(size_t(bytes), '\0');
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::read(file.fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) break;  // the file shrank while it was read
    done += size_t(n);
  }
  contents.resize(done);  // what grew meanwhile is not read
  return {};
}

}  // namespace horizel::host
