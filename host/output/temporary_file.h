// Files are written under a temporary name beside their target and renamed into place when
// complete, so that a failed or interrupted write never leaves a partial file and never
// harms the previous one. A temporary file is removed when it is dropped uncommitted, when
// the program is interrupted (SIGINT, SIGTERM), and by the next write of the same target
// after the program was killed outright.
#pragma once

#include <string>

namespace horizel::host {

class TemporaryFile {
 public:
  // Reserves "<target>.tmp<pid>" beside `target` and removes temporary files of the same
  // target left by processes that no longer run.
  explicit TemporaryFile(const std::string &target);
  // Removes the temporary file unless it was committed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;

  const std::string &path() const { return path_; }
  // Renames the temporary file onto the target. Throws std::runtime_error with the reason.
  void commit();

 private:
  std::string target_, path_;
  int slot_ = -1;
  bool committed_ = false;
};

// On SIGINT and SIGTERM: removes every temporary file being written and exits with 128 plus
// the signal number (130, 143). Installed once by the program.
void installInterruptCleanup();

}  // namespace horizel::host
