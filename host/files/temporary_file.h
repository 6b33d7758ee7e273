// Files are written under a temporary name beside their target and renamed into place when
// complete, so that a failed or interrupted write never leaves a partial file and never
// harms the previous one. A temporary file is removed when it is dropped uncommitted, when
// the program is interrupted (SIGHUP, SIGINT, SIGTERM), and by the next write of the same
// target after the program was killed outright: on the same machine at once, from any
// machine sharing the folder once it is a day old (its name says the machine, so that
// another machine's file is never taken for a dead process's).
//
// The temporary name cannot be foreseen ("<target>.tmp<host>.<pid>.<random>") and the file is
// created new, never opened through a link or over a file that is there already: someone
// else who may write in the target's folder cannot make the program write into a file of
// their choosing.
#pragma once

#include <string>

namespace horizel::host {

class TemporaryFile {
 public:
  // Creates a new, empty temporary file beside `target` for writing, and removes temporary
  // files of the same target whose writer is provably gone: this machine's whose process no
  // longer runs, and any not changed for a day (earlier versions' names included). Throws
  // std::runtime_error with the reason when it cannot be created.
  explicit TemporaryFile(const std::string &target);
  // Removes the temporary file unless it was committed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;

  const std::string &path() const { return path_; }
  // The open file, for writing; the temporary file keeps it and closes it.
  int descriptor() const { return fd_; }
  // Closes the file and renames it onto the target. Throws std::runtime_error with the
  // reason.
  void commit();

 private:
  std::string target_, path_;
  int fd_ = -1;
  int slot_ = -1;
  bool committed_ = false;
};

// Writes `text` to a new temporary file beside `path` and renames it into place; on any
// failure (or an interrupt) nothing is left behind and std::runtime_error says why, naming
// `path`.
void writeFileAtomically(const std::string &path, const std::string &text);

// The machine's part of temporary names: its host name with every byte other than a letter,
// a digit or '-' made '-', cut to 32 bytes ("unknown" when it has none).
std::string temporaryHostPart();

// Creates `path` for writing as a new file (mode 0666 less the umask): fails with EEXIST when
// anything, a link included, is there already. Returns the descriptor, or -1 with errno set.
int createNewFile(const std::string &path);

// On SIGHUP, SIGINT and SIGTERM: removes every temporary file being written, calls
// `beforeDying` when given (which must be async-signal-safe: it runs in the handler), then
// ends the process by the same signal, its default action restored, so that a shell running
// the program in a loop sees it stopped by the signal and stops too (the shell's status is
// 128 plus the signal number: 129, 130, 143). A signal the program was started with ignored
// stays ignored. Installed once by the program.
void installInterruptCleanup(void (*beforeDying)() = nullptr);

}  // namespace horizel::host
