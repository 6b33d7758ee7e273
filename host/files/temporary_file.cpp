#include "host/files/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace horizel::host {

namespace {

// The signal handler may only read plain memory, so the paths of files being written live
// in fixed slots that a writer claims and publishes with an atomic flag.
struct Slot {
  std::atomic<bool> busy{false};
  std::atomic<bool> published{false};
  char path[PATH_MAX] = {};
};
std::array<Slot, 16> slots;

constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGTERM};

int claimSlot(const std::string &path) {
  if (path.size() >= PATH_MAX) return -1;
  for (size_t i = 0; i < slots.size(); ++i) {
    bool expected = false;
    if (!slots[i].busy.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].published.store(true, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void releaseSlot(int slot) {
  if (slot < 0) return;
  slots[slot].published.store(false, std::memory_order_release);
  slots[slot].busy.store(false, std::memory_order_release);
}

// Run before the program dies of a signal, after the temporaries are gone; set once, before
// the handler is installed.
void (*beforeDyingOfSignal)() = nullptr;

// Removes what is being written, then lets the signal end the process as it would have
// without the handler, so that the parent (a shell running a loop) sees the signal and
// stops too. Only async-signal-safe calls.
extern "C" void removeTemporariesAndDie(int signal) {
  for (Slot &slot : slots)
    if (slot.published.load(std::memory_order_acquire)) ::unlink(slot.path);
  if (beforeDyingOfSignal) beforeDyingOfSignal();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // The signal is blocked while its handler runs: raised here, it is delivered once
  // unblocked, on this thread, and its default action ends the whole process.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal);  // not reached unless the signal could not be raised
}

constexpr size_t kRandomLength = 8;

bool isRandomPart(const std::string &text) {
  return text.size() == kRandomLength &&
         text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
}

std::string randomPart(std::mt19937_64 &random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string text(kRandomLength, 'a');
  for (char &c : text) c = kLetters[random() % (sizeof kLetters - 1)];
  return text;
}

constexpr size_t kHostPartMax = 32;

// A temporary of another machine, or of an unknown one, is stale once untouched for this
// long: a write runs from the file's creation to its rename without pause (the picture is
// made first), so one left this long has lost its writer.
constexpr auto kStaleAge = std::chrono::hours(24);

bool isHostPartByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isProcessNumber(const std::string &text) {
  return !text.empty() && text.size() <= 9 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether `file` is a temporary of the target `name`: "<name>.tmp<host>.<pid>.<random>", or
// "<name>.tmp<pid>.<random>" and "<name>.tmp<pid>" as earlier versions named them. `host`
// is the machine part ("" for the earlier names) and `pid` the process number.
bool parseTemporaryName(const std::string &file, const std::string &name, std::string &host,
                        std::string &pid) {
  const std::string prefix = name + ".tmp";
  if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) return false;
  std::string rest = file.substr(prefix.size());
  host.clear();
  if (const size_t dot = rest.rfind('.'); dot != std::string::npos) {
    if (!isRandomPart(rest.substr(dot + 1))) return false;
    rest.resize(dot);
    if (const size_t hostDot = rest.rfind('.'); hostDot != std::string::npos) {
      host = rest.substr(0, hostDot);
      rest.erase(0, hostDot + 1);
      if (host.empty() || host.size() > kHostPartMax ||
          !std::all_of(host.begin(), host.end(), isHostPartByte))
        return false;
    }
  }
  pid = rest;
  return isProcessNumber(pid);
}

// A temporary of the target `name` whose writer is provably gone: one of this machine whose
// process no longer runs, or any that has not changed for a day. Another machine's process
// number means nothing here (farm nodes and containers share folders), nor does that of an
// earlier version's name, which does not say the machine.
bool isStaleTemporaryOf(const std::filesystem::directory_entry &entry, const std::string &name) {
  std::string host, digits;
  if (!parseTemporaryName(entry.path().filename().string(), name, host, digits)) return false;
  if (!host.empty() && host == temporaryHostPart()) {
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) return true;
  }
  std::error_code ec;
  const auto changed = std::filesystem::last_write_time(entry.path(), ec);
  return !ec && std::filesystem::file_time_type::clock::now() - changed > kStaleAge;
}

void removeStaleTemporaries(const std::filesystem::path &target) {
  std::error_code ec;
  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string name = target.filename().string();
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // Only files this program made: a link of that name is someone else's, left alone.
    if (it->symlink_status(ec).type() == std::filesystem::file_type::regular &&
        isStaleTemporaryOf(*it, name))
      std::filesystem::remove(it->path(), ec);
  }
}

}  // namespace

std::string temporaryHostPart() {
  static const std::string part = [] {
    char name[256] = {};
    std::string text;
    if (::gethostname(name, sizeof name - 1) == 0) text = name;
    for (char &c : text)
      if (!isHostPartByte(c)) c = '-';
    if (text.size() > kHostPartMax) text.resize(kHostPartMax);
    return text.empty() ? std::string("unknown") : text;
  }();
  return part;
}

int createNewFile(const std::string &path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

TemporaryFile::TemporaryFile(const std::string &target) : target_(target) {
  removeStaleTemporaries(target);
  std::random_device seed;
  std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
  const std::string stem =
      target + ".tmp" + temporaryHostPart() + "." + std::to_string(::getpid()) + ".";
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string candidate = stem + randomPart(random);
    // Published before the file is made, so that a signal on any thread at any moment
    // removes it; a name that turns out taken is withdrawn (no one could foresee it).
    slot_ = claimSlot(candidate);
    fd_ = createNewFile(candidate);
    if (fd_ >= 0) {
      path_ = candidate;
      return;
    }
    error = errno;
    releaseSlot(slot_);
    slot_ = -1;
  }
  throw std::runtime_error(std::string("cannot create a temporary file beside it: ") +
                           std::strerror(error));
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
  releaseSlot(slot_);
}

void TemporaryFile::commit() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0)
    throw std::runtime_error(std::string("cannot finish the file: ") + std::strerror(errno));
  if (::rename(path_.c_str(), target_.c_str()) != 0)
    throw std::runtime_error(std::string("cannot move the finished file into place: ") +
                             std::strerror(errno));
  committed_ = true;
}

void installInterruptCleanup(void (*beforeDying)()) {
  beforeDyingOfSignal = beforeDying;
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndDie;
  sigemptyset(&action.sa_mask);
  for (int s : kCleanupSignals) {
    // A signal the program was started with ignored stays ignored (nohup, background jobs).
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

void writeFileAtomically(const std::string &path, const std::string &text) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(path + ": is a directory");
  try {
    TemporaryFile temp(path);
    for (size_t done = 0; done < text.size();) {
      const ssize_t wrote = ::write(temp.descriptor(), text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) throw std::runtime_error(std::strerror(wrote < 0 ? errno : EIO));
      done += size_t(wrote);
    }
    temp.commit();
  } catch (const std::runtime_error &e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace horizel::host
