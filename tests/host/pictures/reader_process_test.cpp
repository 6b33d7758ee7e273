// The OpenImageIO reader run in a child process: a reader that dies on a file gives a
// refusal naming the reader and the signal, and leaves no process and no file behind.
#include "host/pictures/reader_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <OpenImageIO/imageio.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/pictures/image_file.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

namespace fs = std::filesystem;

class ReaderProcess : public test::TemporaryFolderTest {
 protected:
  void TearDown() override { ::unsetenv("HORIZEL_TEST_READER_SIGNAL"); }

  // A 4 × 2 TIFF of one colour, deflate-compressed.
  std::string writeTiff(const std::string &name) {
    const std::string path = at(name);
    auto out = OIIO::ImageOutput::create(path);
    EXPECT_TRUE(out) << OIIO::geterror();
    OIIO::ImageSpec spec(4, 2, 3, OIIO::TypeDesc::UINT8);
    spec.attribute("compression", "zip");
    const std::vector<float> values(4 * 2 * 3, 0.5f);
    EXPECT_TRUE(out->open(path, spec)) << out->geterror();
    EXPECT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, values.data()));
    out->close();
    return path;
  }
};

// Every child has been waited for: none is left running or as a zombie.
void expectNoChildLeft(const char *what) {
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << what;
  EXPECT_EQ(errno, ECHILD) << what;
}

// A reader killed by a signal (a crash, an abort, the system ending it for its memory) is a
// refusal naming the reader and how it ended; the same file reads when the reader lives.
TEST_F(ReaderProcess, AReaderThatDiesIsARefusalNamingItsSignal) {
  const std::string file = writeTiff("strips.tif");
  struct Case {
    int signal;
    const char *reason;
  };
  const Case cases[] = {
      {SIGABRT, "the TIFF reader failed on it (killed by signal 6: Aborted)"},
      {SIGKILL, "the TIFF reader failed on it (killed by signal 9: Killed)"},
  };
  for (const Case &c : cases) {
    ::setenv("HORIZEL_TEST_READER_SIGNAL", std::to_string(c.signal).c_str(), 1);
    ImagePixels pixels;
    std::string error;
    EXPECT_FALSE(readImageFile(file, fs::file_size(file), 1 << 20, pixels, error)) << c.signal;
    EXPECT_EQ(error, c.reason);
    EXPECT_TRUE(pixels.rgb.empty());
    expectNoChildLeft(c.reason);
  }
  ::unsetenv("HORIZEL_TEST_READER_SIGNAL");
  ImagePixels pixels;
  std::string error;
  ASSERT_TRUE(readImageFile(file, fs::file_size(file), 1 << 20, pixels, error)) << error;
  EXPECT_EQ(pixels.width, 4);
  EXPECT_EQ(pixels.height, 2);
  ASSERT_EQ(pixels.rgb.size(), 24u);
  expectNoChildLeft("a file read");
  // Nothing but the input in the folder: the values come through a pipe, not a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(at("")), fs::directory_iterator()), 1);
}

// A reader's own refusal comes back through the child as it was given.
TEST_F(ReaderProcess, AReadersRefusalComesBackAsGiven) {
  const std::string file = writeTiff("big.tif");
  ImagePixels pixels;
  std::string error;
  EXPECT_FALSE(readImageFile(file, fs::file_size(file), 4, pixels, error));
  EXPECT_EQ(error,
            "the image claims 4x2 pixels, more than the limit of 4 pixels (raise it with "
            "HORIZEL_MAX_IMAGE_PIXELS)");
  expectNoChildLeft("a refusal");
}

}  // namespace
}  // namespace horizel::host
