// Interrupting `horizel render` at any moment: SIGINT and SIGTERM end it with 130 and 143,
// the previous picture stays whole and no temporary file is left; what a SIGKILL leaves
// behind is removed by the next render of the same picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "render_support.h"

extern char **environ;

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("horizel_interrupt_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    output_ = (dir_ / "out.exr").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts a render of the built-in scene into out.exr, big enough to take a while to
  // render and to write.
  pid_t start() {
    std::vector<std::string> args = {
        HORIZEL_PROGRAM_PATH, "render", "-q", "--width", "1600", "--height", "900",
        "--samples",          "1",      "-o", output_};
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
    signalled = WIFSIGNALED(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.path().filename() != "out.exr") names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
  std::string output_;
};

TEST_F(Interrupt, SignalsLeaveThePreviousPictureWholeAndNoTemporaryFile) {
  bool signalled = false;
  pid_t first = start();
  ASSERT_EQ(wait(first, signalled), 0);
  const host::Picture previous = host::readPicture(output_);

  std::mt19937 random(7);
  const int signals[] = {SIGINT, SIGTERM};
  int handled = 0;
  for (int round = 0; round < 8; ++round) {
    const int signal = signals[round % 2];
    const int delayMs = std::uniform_int_distribution<int>(0, 2500)(random);
    pid_t pid = start();
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, signal);
    int code = wait(pid, signalled);
    // Before the program's own code runs (while libraries load) the signal's default action
    // ends it; a render that finished before the signal arrived exits 0.
    EXPECT_TRUE(signalled ? code == signal : code == 128 + signal || code == 0)
        << "round " << round << ": " << (signalled ? "signal " : "exit ") << code << " after "
        << delayMs << " ms";
    handled += !signalled && code == 128 + signal;
    EXPECT_EQ(temporaries(), std::vector<std::string>{}) << "round " << round;
    EXPECT_EQ(host::readPicture(output_).pixels, previous.pixels) << "round " << round;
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

}  // namespace
}  // namespace horizel::test
