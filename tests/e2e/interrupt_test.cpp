// Interrupting `horizel render` at any moment: SIGINT, SIGTERM and SIGHUP end it by that
// signal (`merge` too), so that a shell loop running it stops as well; the previous picture
// stays whole and no temporary file is left; what a SIGKILL leaves behind is removed by the
// next render of the same picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "render_support.h"
#include "temporary_folder.h"

extern char **environ;

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

class Interrupt : public TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    output_ = at("out.exr");
  }

  // Starts a render of the built-in scene into out.exr, big enough to take a while to
  // render and to write.
  pid_t start() {
    return spawn({HORIZEL_PROGRAM_PATH, "render", "-q", "--width", "1600", "--height", "900",
                  "--samples", "1", "-o", output_});
  }
  static pid_t spawn(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
  }
  static int wait(pid_t pid, bool &signalled) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return decode(status, signalled);
  }
  // Sends `signal` after `delay`, unless the program ended before; returns its exit status
  // (or the signal that ended it) and whether it ended before the signal was sent.
  static int signalAfter(pid_t pid, int signal, std::chrono::milliseconds delay, bool &signalled,
                         bool &endedFirst) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    endedFirst = false;
    while (std::chrono::steady_clock::now() < deadline)
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        endedFirst = true;
        return decode(status, signalled);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    ::kill(pid, signal);
    return wait(pid, signalled);
  }
  // A picture is renamed into place from a new file: a new inode means a new picture.
  static ino_t inodeOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
  }
  static int decode(int status, bool &signalled) {
    signalled = WIFSIGNALED(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.path().filename() != "out.exr") names.push_back(e.path().filename().string());
    return names;
  }
  // Waits (up to 60 s) until a temporary file stands beside out.exr; false if none came.
  bool awaitTemporary() const {
    for (int i = 0; i < 120000; ++i) {
      for (const auto &e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind("out.exr.tmp", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }
  std::string output_;
};

TEST_F(Interrupt, SignalsLeaveThePreviousPictureWholeAndNoTemporaryFile) {
  bool signalled = false;
  // The signals arrive at moments spread over a whole render, however fast this machine is
  // (and whatever else it is doing: a render that finishes first sets a shorter span).
  auto millisecondsSince = [](std::chrono::steady_clock::time_point then) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - then)
                   .count());
  };
  auto begun = std::chrono::steady_clock::now();
  pid_t first = start();
  ASSERT_EQ(wait(first, signalled), 0);
  int renderMs = millisecondsSince(begun);
  host::Picture previous = host::readPicture(output_);
  ino_t previousInode = inodeOf(output_);

  std::mt19937 random(7);
  const int signals[] = {SIGINT, SIGTERM};
  int handled = 0;
  for (int round = 0; round < 8; ++round) {
    const int signal = signals[round % 2];
    const int delayMs = std::uniform_int_distribution<int>(0, renderMs)(random);
    begun = std::chrono::steady_clock::now();
    bool endedFirst = false;
    const int code =
        signalAfter(start(), signal, std::chrono::milliseconds(delayMs), signalled, endedFirst);
    // Whether it comes before the program's own code runs (while libraries load), while it
    // renders or while it writes, the signal ends the program; a render that finished
    // before the signal was sent exits 0.
    EXPECT_TRUE(endedFirst  ? !signalled && code == 0
                : signalled ? code == signal
                            : code == 0)
        << "round " << round << ": " << (signalled ? "signal " : "exit ") << code << " after "
        << delayMs << " ms";
    handled += signalled && code == signal;
    EXPECT_EQ(temporaries(), std::vector<std::string>{}) << "round " << round;
    // A render stopped before its picture was renamed into place leaves the file before
    // untouched. One that finished, or whose signal came only after the rename (while it
    // reports and exits: it still ends by the signal), leaves its own new file, whole; it
    // may differ from the one before in the noise of blurred reflections (drawn per thread).
    const host::Picture now = host::readPicture(output_);
    const ino_t inode = inodeOf(output_);
    if (inode == previousInode) {
      EXPECT_FALSE(!signalled && code == 0) << "round " << round << ": no new picture";
      EXPECT_EQ(now.pixels, previous.pixels) << "round " << round;
    } else {
      EXPECT_EQ(now.pixels.size(), previous.pixels.size()) << "round " << round;
      previous = now;
      previousInode = inode;
    }
    if (endedFirst) renderMs = millisecondsSince(begun);
  }
  EXPECT_GE(handled, 4) << "most signals arrive while rendering or writing";
}

TEST_F(Interrupt, NextRenderRemovesWhatAKilledOneLeft) {
  std::mt19937 random(11);
  for (int round = 0; round < 3; ++round) {
    pid_t pid = start();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 3000)(random)));
    ::kill(pid, SIGKILL);
    bool signalled = false;
    wait(pid, signalled);
  }
  bool signalled = false;
  ASSERT_EQ(wait(start(), signalled), 0);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  EXPECT_NO_THROW(host::readPicture(output_));
}

// Each signal while the picture is being written (a hang-up: the terminal or the session
// closed): render and merge end by that signal, and leave no temporary file.
TEST_F(Interrupt, EachSignalWhileWritingEndsByThatSignalAndLeavesNoTemporaryFile) {
  // Two halves of a 1600x900 frame, and an earlier picture in the output's place.
  const fs::path pieces = makeFolder("pieces");
  std::vector<std::string> merge = {HORIZEL_PROGRAM_PATH, "merge", "-q", "-o", output_};
  for (int i = 0; i < 2; ++i) {
    host::Picture half(1600, 450);
    half.frameHeight = 900;
    half.originY = 450 * i;
    for (size_t k = 0; k < half.pixels.size(); ++k) half.pixels[k] = float(k % 977) / 977.0f;
    merge.push_back((pieces / ("half" + std::to_string(i) + ".exr")).string());
    host::writePicture(half, merge.back());
  }
  host::Picture previous(4, 2);
  previous.set(1, 1, host::Vec3{0.5, 0.25, 1});
  for (const int signal : {SIGHUP, SIGINT, SIGTERM})
    for (const bool merging : {false, true}) {
      const std::string what =
          std::string(merging ? "merge" : "render") + ", signal " + std::to_string(signal);
      host::writePicture(previous, output_);
      const pid_t pid = merging ? spawn(merge) : start();
      ASSERT_TRUE(awaitTemporary()) << what;
      ::kill(pid, signal);
      bool signalled = false;
      const int code = wait(pid, signalled);
      EXPECT_TRUE(signalled) << what << ": exit status " << code;
      EXPECT_EQ(code, signal) << what;
      std::vector<std::string> left;
      for (const auto &e : fs::directory_iterator(dir_))
        if (e.path() != output_ && e.path() != pieces) left.push_back(e.path().string());
      EXPECT_EQ(left, std::vector<std::string>{}) << what;
      EXPECT_EQ(host::readPicture(output_).pixels, previous.pixels) << what;
    }
}

}  // namespace
}  // namespace horizel::test
