#include "host/pictures/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host/files/program_files.h"
#include "host/pictures/oiio/reader_answer.h"
#include "host/scene/picture.h"

extern char **environ;

namespace horizel::host {

namespace {

// A pipe of this size, when the system allows it, moves a large picture in fewer steps.
constexpr int kPipeBytes = 1 << 20;

// Fills `bytes` from `fd`; false when the writer ends (or fails) first.
// The reading end of the reader's pipe, which gives up when the reader sends nothing for
// `idleSeconds`.
class AnswerPipe {
 public:
  AnswerPipe(int fd, int idleSeconds) : fd_(fd), idleMs_(idleSeconds * 1000) {}
  bool timedOut() const { return timedOut_; }

  bool readAll(void *data, size_t bytes) {
    char *at = static_cast<char *>(data);
    while (bytes > 0) {
      if (!ready()) return false;
      const ssize_t n = ::read(fd_, at, bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      bytes -= size_t(n);
    }
    return true;
  }

  // True when the pipe has nothing more to give: the writer ended its answer where it said.
  bool atEnd() {
    char extra;
    for (;;) {
      if (!ready()) return false;
      const ssize_t n = ::read(fd_, &extra, 1);
      if (n < 0 && errno == EINTR) continue;
      return n == 0;
    }
  }

 private:
  // Waits until the pipe can be read (data or its end); false when the reader stayed silent.
  bool ready() {
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
      const int n = ::poll(&p, 1, idleMs_);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) timedOut_ = true;
      return n > 0;
    }
  }

  int fd_, idleMs_;
  bool timedOut_ = false;
};

// A started reader process, waited for once; killed first when it has not been waited for
// (the caller gave up on it).
class ReaderChild {
 public:
  ReaderChild(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~ReaderChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    closePipe();
  }
  ReaderChild(const ReaderChild &) = delete;
  ReaderChild &operator=(const ReaderChild &) = delete;

  int pipe() const { return fd_; }
  void closePipe() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // How the process ended, as waitpid says; -1 when it cannot be known.
  int wait() {
    int status = -1;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
    pid_ = -1;
    return status;
  }
  // The same, but a process still there `seconds` after its answer ended is stopped first.
  int waitWithin(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto pause = std::chrono::microseconds(100);
    for (;;) {
      int status = -1;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return status;
      }
      if (done < 0 && errno != EINTR) {
        pid_ = -1;
        return -1;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        return wait();
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::microseconds(50000));
    }
  }

 private:
  pid_t pid_;
  int fd_;
};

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

// Whether `error`, from starting a process, says a limit was reached rather than that the
// program is missing or unusable.
bool isResourceLimit(int error) {
  return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE;
}

ReaderReply notStarted(int error) {
  ReaderReply reply;
  reply.notStarted = isResourceLimit(error);
  reply.error = std::string("cannot start the image reader: ") + std::strerror(error);
  return reply;
}

// The signals whose default actions the reader takes: all, except the signals that stop
// a program which the program ignores (it was started so: a hang-up under nohup, an interrupt
// for a job a script runs in the background). Those the reader ignores too, or it would die of
// a signal the program lives through, and its file would be refused for it.
sigset_t readerDefaultSignals() {
  sigset_t defaults;
  sigfillset(&defaults);
  for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    struct sigaction now {};
    if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) sigdelset(&defaults, s);
  }
  return defaults;
}

// Starts `program` with `args`, its standard output the pipe's writing end `out`, with the
// signals' default actions but for those above and none blocked (the program's interrupt
// handlers are its own); the system's error number when it cannot.
int spawnReader(const std::string &program, char *const args[], int out, pid_t &pid) {
  posix_spawn_file_actions_t actions;
  if (int e = ::posix_spawn_file_actions_init(&actions); e != 0) return e;
  posix_spawnattr_t attributes;
  if (int e = ::posix_spawnattr_init(&attributes); e != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return e;
  }
  sigset_t none;
  sigemptyset(&none);
  const sigset_t defaults = readerDefaultSignals();
  int error = ::posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes, &none);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0)
    error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (error == 0)
    error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args, environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

std::string imageReaderProgram() {
  return programFile("horizel-image-reader");
}

ReaderReply readInReaderProcess(const std::string &program, const ReaderRequest &request,
                                const std::string &readerName) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return notStarted(errno);
  ::fcntl(fds[0], F_SETPIPE_SZ, kPipeBytes);
  std::string fileBytes = std::to_string(request.fileBytes),
              maxPixels = std::to_string(request.maxPixels),
              maxBytes = std::to_string(request.maxBytes);
  std::string name = "horizel-image-reader", file = request.file, format = request.format;
  char *const args[] = {name.data(),      file.data(),     format.data(), fileBytes.data(),
                        maxPixels.data(), maxBytes.data(), nullptr};
  pid_t pid = -1;
  const int error = spawnReader(program, args, fds[1], pid);
  ::close(fds[1]);
  if (error != 0) {
    ::close(fds[0]);
    return notStarted(error);
  }
  ReaderChild child(pid, fds[0]);
  AnswerPipe pipe(child.pipe(), request.idleSeconds);
  ReaderAnswer answer;
  bool whole = pipe.readAll(&answer, sizeof answer) &&
               std::memcmp(answer.mark, kReaderAnswerMark, sizeof answer.mark) == 0;
  ReaderReply reply;
  if (whole && answer.status == 0) {
    // A size the reader could not have given (it checks the same limits) is no answer.
    whole = answer.width > 0 && answer.height > 0 &&
            !morePixelsThan(uint64_t(answer.width), uint64_t(answer.height), request.maxPixels);
    if (whole) {
      reply.rgb.resize(size_t(answer.width) * size_t(answer.height) * 3);
      whole = pipe.readAll(reply.rgb.data(), reply.rgb.size() * sizeof(float));
    }
  } else if (whole &&
             (answer.status == 1 || answer.status == 2 || answer.status == kReaderOutOfResources) &&
             answer.errorBytes <= kReaderMaxErrorBytes) {
    reply.error.resize(answer.errorBytes);
    whole = pipe.readAll(reply.error.data(), reply.error.size());
  } else {
    whole = false;
  }
  whole = whole && pipe.atEnd();
  if (pipe.timedOut()) {
    // The child is stopped and waited for as it goes out of scope.
    ReaderReply failed;
    failed.error = readerName + " sent nothing for " + std::to_string(request.idleSeconds) +
                   " s and was stopped (a damaged file it cannot get through)";
    return failed;
  }
  child.closePipe();
  const int ended = child.waitWithin(request.idleSeconds);
  if (!whole || !WIFEXITED(ended) || WEXITSTATUS(ended) != 0) {
    ReaderReply failed;
    failed.error = readerName + " failed on it (" + howItEnded(ended) + ")";
    return failed;
  }
  if (answer.status == kReaderOutOfResources) {
    reply.notStarted = true;
    reply.status = 1;
    return reply;
  }
  reply.status = answer.status;
  reply.width = answer.width;
  reply.height = answer.height;
  reply.encoded = answer.encoded != 0;
  if (reply.status != 0 && reply.error.empty()) reply.error = "the reader gave no reason";
  return reply;
}

}  // namespace horizel::host
