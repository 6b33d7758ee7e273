// What libraries print to the standard error stream while a capture lives: given back (its
// first 4 KiB), held to a bound however much is printed, and the stream restored after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "host/textures/stderr_capture.h"

namespace horizel::host {
namespace {

ino_t streamInode() {
  struct stat st {};
  EXPECT_EQ(::fstat(STDERR_FILENO, &st), 0);
  return st.st_ino;
}

// Writes `text` to the standard error stream `times` times through the descriptor, as a
// library or a child process would, ignoring refusals.
void print(const std::string &text, int times) {
  for (int i = 0; i < times; ++i)
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

TEST(StderrCapture, GivesBackWhatWasPrintedAndRestoresTheStream) {
  const ino_t before = streamInode();
  StderrCapture capture;
  std::fprintf(stderr, "libpng error: IDAT: CRC error\n");
  print("second line\n", 1);
  EXPECT_EQ(capture.take(), "libpng error: IDAT: CRC error\nsecond line\n");
  EXPECT_EQ(streamInode(), before);
  EXPECT_EQ(capture.take(), "") << "taken once";
}

TEST(StderrCapture, AFloodOfOutputIsHeldToABoundAndLeavesTheStreamsWorking) {
  const ino_t before = streamInode();
  std::string first(100, 'a');
  first.back() = '\n';
  {
    StderrCapture capture;
    print(first, 1);
    print(std::string(4096, 'b'), 1024);                // 4 MiB
    std::cerr << std::string(8192, 'c') << std::flush;  // cannot fit in what is left
    EXPECT_FALSE(std::cerr.good()) << "a write past the bound is refused";
    struct stat st {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &st), 0);
    EXPECT_LE(st.st_size, 64 * 1024) << "what is printed is held in memory up to 64 KiB";
    const std::string taken = capture.take();
    ASSERT_EQ(taken.size(), 4096u);
    EXPECT_EQ(taken.substr(0, first.size()), first);
    EXPECT_EQ(taken.substr(first.size()), std::string(4096 - first.size(), 'b'));
  }
  EXPECT_EQ(streamInode(), before);
  // A write refused while captured must not silence the streams afterwards.
  EXPECT_TRUE(std::cerr.good());
  EXPECT_FALSE(std::ferror(stderr));
}

}  // namespace
}  // namespace horizel::host
