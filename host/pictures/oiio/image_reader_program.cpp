// horizel-image-reader FILE FORMAT FILE_BYTES MAX_PIXELS MAX_BYTES
//
// Reads one image file with the reader library beside this program (horizel_oiio.so) and
// writes what it read to standard output (see reader_answer.h). The program reads each
// JPEG, TIFF, Radiance HDR and TGA file a scene names in a process of this program's own,
// started afresh, so that a decoder that crashes on a damaged file ends this process only and
// the program refuses the file. Exit status 0 when the answer was written (the file read or
// refused), 1 when it could not be, 2 for bad usage.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "host/pictures/oiio/oiio_image_reader.h"
#include "host/pictures/oiio/reader_answer.h"

namespace {

using horizel::host::ReaderAnswer;

bool writeAll(int fd, const void *data, size_t bytes) {
  const char *at = static_cast<const char *>(data);
  while (bytes > 0) {
    const ssize_t n = ::write(fd, at, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    bytes -= size_t(n);
  }
  return true;
}

bool number(const char *text, uint64_t &value) {
  if (!text || *text < '0' || *text > '9') return false;
  char *end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = uint64_t(v);
  return true;
}

// Where the answer goes.
int answerFd = -1;

// Sends an answer of `status` with `reason`; false when it could not be written.
bool answerWith(int32_t status, const char *reason) {
  ReaderAnswer answer;
  std::memcpy(answer.mark, horizel::host::kReaderAnswerMark, sizeof answer.mark);
  answer.status = status;
  answer.errorBytes =
      uint32_t(std::min(std::strlen(reason), size_t(horizel::host::kReaderMaxErrorBytes)));
  return writeAll(answerFd, &answer, sizeof answer) &&
         writeAll(answerFd, reason, answer.errorBytes);
}

// Libraries the reader library depends on start threads as they are loaded (four here, for
// their logging), and end the process when they cannot. So many threads, at once, must be
// possible before the library is loaded: fewer, under a process limit or for memory, is a
// refusal for lack of resources instead of an abort.
constexpr int kThreadsBeforeLoading = 8;

void *waitForRelease(void *releaseFd) {
  char byte;
  while (::read(*static_cast<int *>(releaseFd), &byte, 1) < 0 && errno == EINTR) {
  }
  return nullptr;
}

// 0 when kThreadsBeforeLoading threads could run at once; the system's error number when not.
int threadsCanStart() {
  int release[2];
  if (::pipe(release) != 0) return errno;
  pthread_t threads[kThreadsBeforeLoading];
  int started = 0, error = 0;
  while (started < kThreadsBeforeLoading && error == 0) {
    error = ::pthread_create(&threads[started], nullptr, waitForRelease, &release[0]);
    if (error == 0) ++started;
  }
  ::close(release[1]);  // every thread's read ends
  for (int i = 0; i < started; ++i) ::pthread_join(threads[i], nullptr);
  ::close(release[0]);
  return error;
}

// A library that still cannot start a thread as it loads (the limit reached meanwhile)
// throws std::system_error out of its initialisation, which ends the process here.
bool loadingLibrary = false;
[[noreturn]] void onTerminate() {
  if (loadingLibrary) {
    answerWith(horizel::host::kReaderOutOfResources,
               "the image reader could not start the threads its library needs while loading");
    ::_exit(0);
  }
  std::abort();
}

// The reader library beside this program.
HorizelReadImageFunc *readerLibrary(std::string &error) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path library =
      (ec ? std::filesystem::path(".") : exe.parent_path()) / "horizel_oiio.so";
  void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char *why = ::dlerror();
    error =
        "cannot load the image reader " + library.string() + (why ? ": " + std::string(why) : "");
    return nullptr;
  }
  auto *reader = reinterpret_cast<HorizelReadImageFunc *>(::dlsym(handle, "horizel_read_image"));
  if (!reader) error = library.string() + " has no horizel_read_image";
  return reader;
}

}  // namespace

int main(int argc, char **argv) {
  uint64_t fileBytes = 0, maxPixels = 0, maxBytes = 0;
  if (argc != 6 || !number(argv[3], fileBytes) || !number(argv[4], maxPixels) ||
      !number(argv[5], maxBytes)) {
    std::fprintf(stderr,
                 "usage: horizel-image-reader FILE FORMAT FILE_BYTES MAX_PIXELS MAX_BYTES\n");
    return 2;
  }
  // The program that started this one waits for its answer; once it is gone nobody does.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The answer goes to where standard output was; anything a library prints to standard
  // output goes to standard error instead, so that it cannot break the answer.
  answerFd = ::dup(STDOUT_FILENO);
  if (answerFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
  // For the tests of what a reader's crash comes to, as no damaged file crashes every version
  // of the library: the reader dies by this signal instead of reading.
  if (const char *signal = std::getenv("HORIZEL_TEST_READER_SIGNAL")) {
    const int which = std::atoi(signal);
    ::signal(which, SIG_DFL);
    ::raise(which);
  }
  if (const int e = threadsCanStart(); e != 0) {
    const std::string why = "the image reader cannot start the threads its library needs: " +
                            std::string(std::strerror(e));
    return answerWith(horizel::host::kReaderOutOfResources, why.c_str()) ? 0 : 1;
  }
  std::set_terminate(onTerminate);
  loadingLibrary = true;
  std::string loadError;
  HorizelReadImageFunc *reader = readerLibrary(loadError);
  loadingLibrary = false;
  ReaderAnswer answer;
  std::memcpy(answer.mark, horizel::host::kReaderAnswerMark, sizeof answer.mark);
  char error[horizel::host::kReaderMaxErrorBytes + 1] = {0};
  float *rgb = nullptr;
  if (reader) {
    int width = 0, height = 0, encoded = 0;
    answer.status = reader(argv[1], argv[2], fileBytes, maxPixels, maxBytes, &width, &height, &rgb,
                           &encoded, error, int(sizeof error));
    answer.width = width;
    answer.height = height;
    answer.encoded = encoded;
  } else {
    answer.status = 1;
    std::snprintf(error, sizeof error, "%s", loadError.c_str());
  }
  const std::unique_ptr<float, decltype(&std::free)> owned(rgb, &std::free);
  if (answer.status != 0) answer.errorBytes = uint32_t(std::strlen(error));
  if (!writeAll(answerFd, &answer, sizeof answer)) return 1;
  if (answer.status != 0) return writeAll(answerFd, error, answer.errorBytes) ? 0 : 1;
  const size_t values = size_t(answer.width) * size_t(answer.height) * 3;
  return writeAll(answerFd, owned.get(), values * sizeof(float)) ? 0 : 1;
}
