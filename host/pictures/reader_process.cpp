#include "host/pictures/reader_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/scene/picture.h"

namespace horizel::host {

namespace {

// What the child sends first; the values follow when `status` is 0.
struct Answer {
  int32_t status = 1;
  int32_t width = 0, height = 0;
  int32_t encoded = 0;
  char error[512] = {};
};

// The signals the program removes its temporary files on (installInterruptCleanup): the child
// takes them as a plain process does, so that it never removes the program's files.
constexpr int kInterrupts[] = {SIGHUP, SIGINT, SIGTERM};

// A pipe of this size, when the system allows it, moves a large picture in fewer steps.
constexpr int kPipeBytes = 1 << 20;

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

// Fills `bytes` from `fd`; false when the writer ends (or fails) first.
bool readAll(int fd, void *data, size_t bytes) {
  char *at = static_cast<char *>(data);
  while (bytes > 0) {
    const ssize_t n = ::read(fd, at, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    bytes -= size_t(n);
  }
  return true;
}

// The child: reads, answers, ends. It never returns. It ends with _exit, so that nothing of
// the program's (buffered output, destructors, exit handlers) runs twice.
[[noreturn]] void runChild(int fd, pid_t parent, const sigset_t &mask, HorizelReadImageFunc *reader,
                           const char *file, const char *format, uint64_t fileBytes,
                           uint64_t maxPixels, uint64_t maxBytes, bool oneThread) {
  for (int s : kInterrupts) ::signal(s, SIG_DFL);
  // A parent gone away ends the child: writing to the pipe (SIGPIPE), or while it reads.
  ::signal(SIGPIPE, SIG_DFL);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  // For the tests of what a reader's crash comes to: no damaged file crashes every version of
  // the library. Read only here, in the child.
  // The signal's own action, not a handler a sanitizer may have installed, so that the
  // child dies by it as a crashing reader would in a plain build.
  if (const char *signal = std::getenv("HORIZEL_TEST_READER_SIGNAL")) {
    const int number = std::atoi(signal);
    ::signal(number, SIG_DFL);
    ::raise(number);
  }
  Answer answer;
  float *rgb = nullptr;
  int width = 0, height = 0, encoded = 0;
  answer.status = reader(file, format, fileBytes, maxPixels, maxBytes, oneThread ? 1 : 0, &width,
                         &height, &rgb, &encoded, answer.error, int(sizeof answer.error));
  answer.width = width;
  answer.height = height;
  answer.encoded = encoded;
  if (!writeAll(fd, &answer, sizeof answer)) ::_exit(1);
  if (answer.status == 0 && !writeAll(fd, rgb, size_t(width) * size_t(height) * 3 * sizeof(float)))
    ::_exit(1);
  ::_exit(0);
}

// A started child, waited for once; killed first when it has not answered (the caller gave up
// on it).
class Child {
 public:
  Child(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    closePipe();
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  int pipe() const { return fd_; }
  void closePipe() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // How the child ended, as waitpid says; -1 when it cannot be known.
  int wait() {
    int status = -1;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
  int fd_;
};

// Whether the process has more than one thread (or it cannot tell).
bool moreThanOneThread() {
  DIR *tasks = ::opendir("/proc/self/task");
  if (!tasks) return true;
  int count = 0;
  while (const dirent *entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count != 1;
}

std::string howItEnded(int status) {
  if (status == -1) return "it could not be waited for";
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char *name = ::strsignal(signal);
    return "killed by signal " + std::to_string(signal) + (name ? std::string(": ") + name : "");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return "it ended with status " + std::to_string(WEXITSTATUS(status));
  return "it ended without a whole answer";
}

}  // namespace

// Why a fork is sound here. The child of a process with several threads inherits only the
// forking one: a lock another thread held at the fork stays held for ever, and a thread pool
// started before it has its state but none of its threads. In the program, images are read as
// the scene loads (as it is read, or by the module through the image service while its saved
// data is read), before the render's threads start: the ray tracer's device is made with one
// thread and builds nothing until the render, OpenEXR's pool starts with the first picture
// written, and OpenImageIO is only ever called in these children. So the program has one
// thread when it forks, and the child is a plain process that may read as the program would.
// Where another thread exists (a module asking for an image once the render has started, or
// a test program that writes images through OpenImageIO itself), the child reads on its one
// thread, never through OpenImageIO's inherited pool; glibc keeps malloc usable in the child
// (its fork takes malloc's locks), and the program's own threads never enter OpenImageIO. The
// child calls nothing of the program's but the reader, and ends with _exit.
ChildRead readInChildProcess(HorizelReadImageFunc *reader, const std::string &file,
                             const char *format, uint64_t fileBytes, uint64_t maxPixels,
                             uint64_t maxBytes, const std::string &readerName) {
  ChildRead result;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.error = std::string("cannot start a process to read it: ") + std::strerror(errno);
    return result;
  }
  ::fcntl(fds[0], F_SETPIPE_SZ, kPipeBytes);
  // Interrupts wait until the child has left the program's handlers for the plain ones.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int s : kInterrupts) sigaddset(&blocked, s);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  const bool oneThread = moreThanOneThread();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    runChild(fds[1], parent, previous, reader, file.c_str(), format, fileBytes, maxPixels, maxBytes,
             oneThread);
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    result.error = std::string("cannot start a process to read it: ") + std::strerror(forkError);
    return result;
  }
  Child child(pid, fds[0]);
  Answer answer;
  bool whole = readAll(child.pipe(), &answer, sizeof answer);
  answer.error[sizeof answer.error - 1] = '\0';
  // A size the reader could not have given (it checks its limits) is no answer either.
  const bool sized = answer.width > 0 && answer.height > 0 &&
                     !morePixelsThan(uint64_t(answer.width), uint64_t(answer.height), maxPixels);
  if (whole && answer.status == 0 && sized) {
    result.rgb.resize(size_t(answer.width) * size_t(answer.height) * 3);
    whole = readAll(child.pipe(), result.rgb.data(), result.rgb.size() * sizeof(float));
  }
  child.closePipe();
  const int ended = child.wait();
  const bool answered = whole && (answer.status != 0 || sized) &&
                        (answer.status == 0 || answer.status == 1 || answer.status == 2);
  if (!answered || !WIFEXITED(ended) || WEXITSTATUS(ended) != 0) {
    result.rgb = {};
    result.error = readerName + " failed on it (" + howItEnded(ended) + ")";
    return result;
  }
  result.status = answer.status;
  result.width = answer.width;
  result.height = answer.height;
  result.encoded = answer.encoded != 0;
  if (result.status != 0) result.error = answer.error;
  return result;
}

}  // namespace horizel::host
