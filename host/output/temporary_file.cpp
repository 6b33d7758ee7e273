/*
 * Gives each file being written a temporary name that carries the process ID, and sees that it is
 * renamed or removed. A TemporaryFile sweeps away leftovers of dead processes, then registers its
 * path in a fixed table that the signal handler reads. The destructor removes an uncommitted file
 * and frees the table entry.
 */
#include "host/output/temporary_file.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace horizel::host {

namespace {

// The signal handler may only read plain memory, so the paths of files being written live
// in fixed slots that a writer claims and publishes with an atomic flag.
struct Slot {
  // busy gives one writer the slot; published tells the handler that path is complete. They are
  // separate so that the handler never sees a half-copied name.
  std::atomic<bool> busy{false};
  std::atomic<bool> published{false};
  char path[PATH_MAX] = {};
};
std::array<Slot, 16> slots;

// Returns -1 when the path is too long or all 16 slots are taken. The write still works then, but
// an interrupt leaves its file for a later sweep.
int claimSlot(const std::string &path) {
  if (path.size() >= PATH_MAX) return -1;
  for (size_t i = 0; i < slots.size(); ++i) {
    bool expected = false;
    if (!slots[i].busy.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    // The release store pairs with the acquire load in the handler, making the copied path visible
    // before the flag.
    slots[i].published.store(true, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void releaseSlot(int slot) {
  if (slot < 0) return;
  // Unpublished before it is given up: in the other order a new writer could be overwriting path
  // while the handler still trusts it.
  slots[slot].published.store(false, std::memory_order_release);
  slots[slot].busy.store(false, std::memory_order_release);
}

// Uses only unlink and _exit, which may be called from a signal handler; _exit skips destructors
// and stream flushing.
extern "C" void removeTemporariesAndExit(int signal) {
  for (Slot &slot : slots)
    if (slot.published.load(std::memory_order_acquire)) ::unlink(slot.path);
  ::_exit(128 + signal);
}

// "<name>.tmp<digits>" whose process no longer runs.
bool isStaleTemporaryOf(const std::string &file, const std::string &name) {
  const std::string prefix = name + ".tmp";
  if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = file.substr(prefix.size());
  // Nine digits at most keep the number within a 32-bit pid.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const pid_t pid = static_cast<pid_t>(std::stol(digits));
  // Signal 0 only probes. ESRCH alone means the process is gone; EPERM means that it runs under
  // another user, so its file stays.
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

void removeStaleTemporaries(const std::filesystem::path &target) {
  std::error_code ec;
  // A bare "out.png" has no parent path, so the current directory is searched.
  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string name = target.filename().string();
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (isStaleTemporaryOf(it->path().filename().string(), name) && it->is_regular_file(ec))
      std::filesystem::remove(it->path(), ec);
  }
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string &target) : target_(target) {
  removeStaleTemporaries(target);
  path_ = target + ".tmp" + std::to_string(::getpid());
  slot_ = claimSlot(path_);
}

TemporaryFile::~TemporaryFile() {
  if (!committed_) {
    std::error_code ec;
    // Removed while the slot is still published, so an interrupt at this moment also cleans up.
    std::filesystem::remove(path_, ec);
  }
  releaseSlot(slot_);
}

// Neither flushes nor closes the file, so the writer must have done both. If the rename fails,
// committed_ stays false and the destructor removes the file.
void TemporaryFile::commit() {
  if (::rename(path_.c_str(), target_.c_str()) != 0)
    throw std::runtime_error(std::string("cannot move the finished file into place: ") +
                             std::strerror(errno));
  committed_ = true;
}

void installInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndExit;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace horizel::host
