// Images read by the image reader program in a process of its own: a reader that dies on a
// file gives a refusal naming the reader and the signal, an answer larger than was asked is
// refused before its memory is taken, a reader that cannot be started says why (a process
// limit being a failure while running), and no process is left behind.
#include "host/pictures/reader_process.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/pictures/image_file.h"
#include "host/pictures/oiio/reader_answer.h"
#include "temporary_folder.h"
#include "test_images.h"

namespace horizel::host {
namespace {

namespace fs = std::filesystem;

class ReaderProcess : public test::TemporaryFolderTest {
 protected:
  void TearDown() override {
    ::unsetenv("HORIZEL_TEST_READER_SIGNAL");
    test::TemporaryFolderTest::TearDown();
  }

  // A 4 × 2 TIFF of one colour, deflate-compressed (written through OpenImageIO in this
  // process, whose thread pool then exists: the reader process inherits none of it).
  std::string writeTiff(const std::string &name) {
    const std::string path = at(name);
    test::writeOneValueImage(path, 4, 2, 0.5f, 3, false, "zip");
    return path;
  }

  // A stand-in reader program that answers with `answer` whatever it is asked.
  std::string fakeReader(const std::string &answer) {
    const std::string bytes = writeFile("answer.bin", answer);
    const std::string program = writeFile("fake-reader", "#!/bin/sh\nexec cat " + bytes + "\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }
};

// An answer's record followed by `tail`.
std::string answerOf(int status, int width, int height, uint32_t errorBytes,
                     const std::string &tail) {
  ReaderAnswer answer;
  std::memcpy(answer.mark, kReaderAnswerMark, sizeof answer.mark);
  answer.status = status;
  answer.width = width;
  answer.height = height;
  answer.errorBytes = errorBytes;
  return std::string(reinterpret_cast<const char *>(&answer), sizeof answer) + tail;
}

// Every child has been waited for: none is left running or as a zombie.
void expectNoChildLeft(const std::string &what) {
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << what;
  EXPECT_EQ(errno, ECHILD) << what;
}

ReaderRequest requestFor(const std::string &file, uint64_t maxPixels = 1 << 20) {
  ReaderRequest request;
  request.file = file;
  request.format = "tiff";
  request.fileBytes = fs::file_size(file);
  request.maxPixels = maxPixels;
  request.maxBytes = maxPixels * 16;
  return request;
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
      {SIGSEGV, "the TIFF reader failed on it (killed by signal 11: Segmentation fault)"},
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
  EXPECT_NEAR(pixels.rgb[0], 0.214f, 0.002f);  // 128/255 decoded from sRGB
  expectNoChildLeft("a file read");
  // Nothing but the input in the folder: the values come through a pipe, not a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(at("")), fs::directory_iterator()), 1);
}

// A reader's own refusal comes back as it was given.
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

// An answer that is not what was asked for (more pixels than the request allows, fewer
// values than it says, bytes after its end, a reason longer than a reader sends, no answer
// at all) is no answer: the reader failed on the file. The values' memory is taken only for
// a size within the request (65536 × 65536 would be 48 GiB).
TEST_F(ReaderProcess, AnswersOtherThanWhatWasAskedAreRefused) {
  const std::string file = writeTiff("any.tif");
  const std::string twoPixels(2 * 3 * sizeof(float), '\0');
  struct Case {
    const char *what;
    std::string answer;
  };
  const Case cases[] = {
      {"more pixels than asked", answerOf(0, 65536, 65536, 0, twoPixels)},
      {"no pixels", answerOf(0, 0, 1, 0, "")},
      {"fewer values than its size", answerOf(0, 2, 1, 0, twoPixels.substr(4))},
      {"bytes after its end", answerOf(0, 2, 1, 0, twoPixels + "x")},
      {"a reason longer than any", answerOf(1, 0, 0, 100000, std::string(100000, 'x'))},
      {"a status no reader gives", answerOf(4, 0, 0, 0, "")},
      {"nothing", ""},
      {"another program's output", std::string(64, 'y')},
  };
  for (const Case &c : cases) {
    const ReaderReply reply =
        readInReaderProcess(fakeReader(c.answer), requestFor(file), "the TIFF reader");
    EXPECT_EQ(reply.status, 1) << c.what;
    EXPECT_FALSE(reply.notStarted) << c.what;
    EXPECT_EQ(reply.error, "the TIFF reader failed on it (it ended without a whole answer)")
        << c.what;
    EXPECT_TRUE(reply.rgb.empty()) << c.what;
    expectNoChildLeft(c.what);
  }
  // The same way of answering gives the pixels when the answer is whole.
  const ReaderReply reply = readInReaderProcess(fakeReader(answerOf(0, 2, 1, 0, twoPixels)),
                                                requestFor(file), "the TIFF reader");
  EXPECT_EQ(reply.status, 0) << reply.error;
  EXPECT_EQ(reply.width, 2);
  EXPECT_EQ(reply.height, 1);
  EXPECT_EQ(reply.rgb.size(), 6u);
}

// A reader that goes silent (a decoder looping on a damaged file) is stopped once it has sent
// nothing for the request's idle time, and so is one that has sent its whole answer but does
// not end: neither holds the program for ever.
TEST_F(ReaderProcess, AReaderThatHangsIsStoppedAndItsFileRefused) {
  const std::string file = writeTiff("any.tif");
  const std::string twoPixels(2 * 3 * sizeof(float), '\0');
  const std::string answer = writeFile("answer.bin", answerOf(0, 2, 1, 0, twoPixels));
  struct Case {
    const char *what, *script, *error;
  };
  const std::string silent = "sleep 30\n";
  const std::string stays = "cat " + answer + "\nexec >&-\nsleep 30\n";
  const Case cases[] = {
      {"silent", silent.c_str(),
       "the TIFF reader sent nothing for 1 s and was stopped (a damaged file it cannot get "
       "through)"},
      {"answers, then stays", stays.c_str(),
       "the TIFF reader failed on it (killed by signal 9: Killed)"},
  };
  for (const Case &c : cases) {
    const std::string program = writeFile("hanging-reader", std::string("#!/bin/sh\n") + c.script);
    fs::permissions(program, fs::perms::owner_all);
    ReaderRequest request = requestFor(file);
    request.idleSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    const ReaderReply reply = readInReaderProcess(program, request, "the TIFF reader");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(reply.status, 1) << c.what;
    EXPECT_EQ(reply.error, c.error) << c.what;
    EXPECT_LT(seconds, 20) << c.what << ": the reader was waited for, not stopped";
    expectNoChildLeft(c.what);
  }
}

// A signal the program was started with ignored (a hang-up under nohup, an interrupt for a
// job a script runs in the background) is ignored by its reader too: the reader carries on
// and the file reads, rather than the reader dying of it and the file being refused.
TEST_F(ReaderProcess, SignalsIgnoredByTheProgramAreIgnoredByItsReader) {
  const std::string file = writeTiff("any.tif");
  const std::string twoPixels(2 * 3 * sizeof(float), '\0');
  const std::string bytes = writeFile("answer.bin", answerOf(0, 2, 1, 0, twoPixels));
  for (const int signal : {SIGHUP, SIGINT}) {
    // The reader receives the signal while it reads, as the whole process group would.
    const std::string program =
        writeFile("signalled-reader",
                  "#!/bin/sh\nkill -" + std::to_string(signal) + " $$\nexec cat " + bytes + "\n");
    fs::permissions(program, fs::perms::owner_all);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(signal, &ignore, &before), 0);
    const ReaderReply reply = readInReaderProcess(program, requestFor(file), "the TIFF reader");
    ::sigaction(signal, &before, nullptr);
    EXPECT_EQ(reply.status, 0) << signal << ": " << reply.error;
    EXPECT_EQ(reply.rgb.size(), 6u) << signal;
    expectNoChildLeft(std::to_string(signal));
  }
}

// A reader program that is not there is refused with the system's reason, as the file's
// fault would be; one that cannot be started for a limit on processes says so as a failure
// while running (ReaderNotStarted), which the caller turns into exit status 1.
TEST_F(ReaderProcess, AReaderThatCannotBeStartedSaysWhy) {
  const std::string file = writeTiff("any.tif");
  const ReaderReply missing =
      readInReaderProcess(at("no-such-reader"), requestFor(file), "the TIFF reader");
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(missing.notStarted);
  EXPECT_EQ(missing.error, "cannot start the image reader: No such file or directory");

  // A reader that started but could not start the threads its library needs says so.
  const std::string reason = "the image reader cannot start the threads its library needs";
  const ReaderReply noThreads = readInReaderProcess(
      fakeReader(answerOf(kReaderOutOfResources, 0, 0, uint32_t(reason.size()), reason)),
      requestFor(file), "the TIFF reader");
  EXPECT_EQ(noThreads.status, 1);
  EXPECT_TRUE(noThreads.notStarted);
  EXPECT_EQ(noThreads.error, reason);

  // A process limit of 0 for a user other than root (whom the limit does not bind), set in a
  // child of this test, which reports what it saw through its exit status.
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(file, fs::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                             ::setuid(kNobody) != 0 || ::setuid(0) == 0))
      ::_exit(125);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(124);
    ImagePixels pixels;
    std::string error;
    try {
      readImageFile(file, fs::file_size(file), 1 << 20, pixels, error);
      ::_exit(1);  // read or refused: the reader was started
    } catch (const ReaderNotStarted &e) {
      ::_exit(std::string(e.what()) ==
                      "cannot start the image reader: Resource temporarily unavailable"
                  ? 0
                  : 2);
    } catch (...) {
      ::_exit(3);
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 125) GTEST_SKIP() << "this test cannot drop root";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the reader started, 2: another reason, 3: another exception, 124: no limit set";
}

}  // namespace
}  // namespace horizel::host
