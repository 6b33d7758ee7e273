// `horizel` given hostile options and files: each fault is a message prefixed "horizel:",
// exit status 2 for bad input or usage and 1 for a failure while writing, and no picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render_support.h"
#include "shell_command.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

class CommandLineFaults : public TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    makeFolder("folder");
  }
  // The files in the test's folder, besides the folder made for the cases.
  std::vector<std::string> leftBehind() const {
    std::vector<std::string> files;
    for (auto &entry : fs::recursive_directory_iterator(dir_))
      if (entry.path() != dir_ / "folder") files.push_back(entry.path().string());
    return files;
  }
};

TEST_F(CommandLineFaults, EachFaultIsReportedWithItsStatusAndWritesNothing) {
  const std::string out = " -q -o " + (dir_ / "out.png").string();
  const std::string small = " --width 8 --height 4";
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"render --width 16385" + out, 2,
       "horizel: --width: expected a whole number from 1 to 16384, got 16385\n"},
      {"render --height 0" + out, 2,
       "horizel: --height: expected a whole number from 1 to 16384, got 0\n"},
      {"render --width 2.5" + out, 2,
       "horizel: --width: expected a whole number from 1 to 16384, got 2.5\n"},
      {"render --width abc" + out, 2,
       "horizel: --width: expected a whole number from 1 to 16384, got abc\n"},
      {"render --width 99999999999999999999" + out, 2,
       "horizel: --width: expected a whole number from 1 to 16384, got 99999999999999999999\n"},
      {"render --samples 1000000000" + out, 2,
       "horizel: --samples: expected a whole number from 1 to 1024, got 1000000000\n"},
      {"render --threads 100000" + out, 2,
       "horizel: --threads: expected a whole number from 0 to 1024, got 100000\n"},
      {"render --time abc" + out, 2, "horizel: --time: expected a number, got abc\n"},
      {"render --time nan" + out, 2, "horizel: --time: expected a finite number, got nan"},
      {"render --time -inf" + out, 2, "horizel: --time: expected a finite number, got -inf"},
      {"render --frames 0-2147483647" + out, 2,
       "horizel: --frames 0-2147483647: 2147483648 frames, more than the 1000000"},
      {"render --frames 2147483647-2147483648" + out, 2,
       "horizel: --frames expects A, A-B or A-B:STEP with A <= B and STEP >= 1 (32-bit frame "
       "numbers), got \"2147483647-2147483648\""},
      {"render --time 1 --frames 1-2" + out, 2,
       "horizel: --time and --frames cannot go together: --time renders one time, --frames a "
       "range of frames\n"},
      // Words the parser does not take, named, with the nearest valid one when one is near.
      {"render --bogus" + out, 2,
       "horizel: unknown option \"--bogus\"; \"horizel render --help\" lists the options\n"},
      {"render --widht 8" + out, 2,
       "horizel: unknown option \"--widht\"; did you mean \"--width\"?\n"},
      {"render --widht=8" + out, 2,
       "horizel: unknown option \"--widht\"; did you mean \"--width\"?\n"},
      {"render -width 8" + out, 2,
       "horizel: unknown option \"-width\"; did you mean \"--width\"?\n"},
      {"render -qx" + out, 2,
       "horizel: unknown option \"-x\" (in \"-qx\"); \"horizel render --help\" lists the "
       "options\n"},
      // Unknown even after a word the parser would reject for another reason.
      {"merge --bogus", 2, "horizel: unknown option \"--bogus\"; \"horizel merge --help\""},
      {"--bogus", 2, "horizel: unknown option \"--bogus\"; \"horizel --help\" lists the options\n"},
      {"--verison", 2, "horizel: unknown option \"--verison\"; did you mean \"--version\"?\n"},
      {"rendr", 2, "horizel: unknown command \"rendr\"; did you mean \"render\"?\n"},
      {"help rendr", 2, "horizel: unknown command \"rendr\"; did you mean \"render\"?\n"},
      {"frobnicate" + out, 2,
       "horizel: unknown command \"frobnicate\"; the commands are render, info, panel, merge "
       "and preview\n"},
      {"", 2,
       "horizel: a command is needed: render, info, panel, merge or preview; \"horizel --help\" "
       "says more\n"},
      {"render a.json b.json" + out, 2,
       "horizel: unexpected argument \"b.json\"; \"horizel render --help\" says what it "
       "takes\n"},
      // Values missing at the end, or fewer than the option takes before the next option.
      {"render -q --tile", 2, "horizel: --tile needs a value (I/N)\n"},
      {"render -q -o", 2, "horizel: --output needs a value (FILE)\n"},
      {"render --pixel-bounds 0 4 -q", 2,
       "horizel: --pixel-bounds needs 4 values (X0 X1 Y0 Y1), got 2\n"},
      {"merge -o " + (dir_ / "m.png").string(), 2,
       "horizel: no pieces given (\"horizel merge PIECE.exr... -o OUT\")\n"},
      {"merge " + (dir_ / "p.exr").string(), 2,
       "horizel: -o (or --output) is needed: the file of the whole frame\n"},
      // A file that is not text, named as what it is.
      {"render " HORIZEL_SOURCE_DIR "/examples/tile.png" + out, 2,
       "horizel: " HORIZEL_SOURCE_DIR
       "/examples/tile.png:1:1: not a scene file: it is a PNG image, not JSON text\n"},
      {"render " + (dir_ / "folder").string() + out, 2,
       "horizel: " + (dir_ / "folder").string() + ": cannot read the scene file: is a directory"},
      {"render " + (dir_ / "missing.json").string() + out, 2,
       "horizel: " + (dir_ / "missing.json").string() +
           ": cannot read the scene file: No such file or directory"},
      // Checked before anything is rendered: bad input, not a failure while running. The
      // --save-scene file's place is checked as the picture's is, so no picture is left by a
      // render whose scene could never be saved.
      {"render" + small + " -q -o " + (dir_ / "no" / "out.png").string(), 2,
       "horizel: " + (dir_ / "no" / "out.png").string() + ": the folder " + (dir_ / "no").string() +
           " does not exist"},
      {"render" + small + out + " --save-scene " + (dir_ / "no" / "saved.json").string(), 2,
       "horizel: " + (dir_ / "no" / "saved.json").string() + ": the folder " +
           (dir_ / "no").string() + " does not exist"},
      {"render" + small + out + " --save-scene " + (dir_ / "folder").string(), 2,
       "horizel: " + (dir_ / "folder").string() + ": is a directory"},
  };
  for (const Case &c : cases) {
    std::string output;
    int status = runProgram(c.arguments, output);
    EXPECT_EQ(status, c.status) << c.arguments << "\n" << output;
    EXPECT_EQ(output.rfind(c.message, 0), 0u) << c.arguments << "\n" << output;
    for (const std::string &file : leftBehind()) ADD_FAILURE() << c.arguments << " left " << file;
  }
}

// The last frame numbers a frame may have: the range ends instead of wrapping around.
TEST_F(CommandLineFaults, FrameRangeAtTheLargestFrameNumberEnds) {
  std::string output;
  int status = runProgram("render --frames 2147483646-2147483647 --width 8 --height 4 -q -o " +
                              (dir_ / "m.png").string(),
                          output);
  EXPECT_EQ(status, 0) << output;
  std::vector<std::string> files = leftBehind();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{(dir_ / "m_2147483646.png").string(),
                                             (dir_ / "m_2147483647.png").string()}));
}

// Settings the module keeps although its panel would not allow them: one warning each.
TEST_F(CommandLineFaults, SettingsOutsideThePanelsLimitsAreWarnedAbout) {
  fs::path scene = dir_ / "scene.json";
  std::ofstream(scene) << R"({"render": {"width": 8, "height": 4},
    "volumetrics": [{"settings": {"Kr": 1e6, "eta": -1.5, "fog_scale": -1}}]})";
  std::string output;
  int status =
      runProgram("render " + scene.string() + " -q -o " + (dir_ / "w.png").string(), output);
  EXPECT_EQ(status, 0) << output;
  for (const char *setting : {"fog_scale", "Kr", "eta"}) {
    size_t at = output.find(std::string("volumetrics[0].settings.") + setting + ": warning: ");
    ASSERT_NE(at, std::string::npos) << setting << "\n" << output;
    size_t start = output.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string prefix = "horizel: " + scene.string() + ":2:";
    EXPECT_EQ(output.compare(start, prefix.size(), prefix), 0) << output;
  }
  EXPECT_NE(output.find("1000000 is above the panel's maximum of 1"), std::string::npos) << output;
}

// An empty value is a mistake, never the same as leaving the option out (which would render
// the whole frame, the built-in scene, or load the default module).
TEST_F(CommandLineFaults, EmptyValuesAreRefused) {
  const std::string out = " -q --width 8 --height 4 -o " + (dir_ / "out.png").string();
  const struct {
    std::string arguments, option;
  } cases[] = {
      {"render --tile ''" + out, "--tile"},
      {"render --frames ''" + out, "--frames"},
      {"render ''" + out, "scene"},
      {"render --save-scene ''" + out, "--save-scene"},
      {"render --module ''" + out, "--module"},
      {"render -q --width 8 --height 4 -o ''", "--output"},
      {"render --pixel-bounds '' 4 0 2" + out, "--pixel-bounds"},
      {"info --module ''", "--module"},
      {"panel ''", "scene"},
      {"panel --module ''", "--module"},
      {"merge '' -o " + (dir_ / "m.png").string(), "pieces"},
      {"merge " + (dir_ / "p.exr").string() + " -o ''", "--output"},
  };
  for (const auto &c : cases) {
    std::string output;
    EXPECT_EQ(runProgram(c.arguments, output), 2) << c.arguments << "\n" << output;
    EXPECT_EQ(output.rfind("horizel: " + c.option + ": empty value\n", 0), 0u)
        << c.arguments << "\n"
        << output;
    for (const std::string &file : leftBehind()) ADD_FAILURE() << c.arguments << " left " << file;
  }
}

// A time whose frame number (time × fps, rounded) is no 32-bit number would name the picture
// and the piece's frame with a wrapped or arbitrary number: refused, from the command line
// and from the scene, before anything is rendered; the preview, which renders that frame,
// refuses the scene with the same message. The plane reads the scene's frame as it is set up,
// before the time is refused: it must be told a frame it can hold.
TEST_F(CommandLineFaults, TimesBeyondThe32BitFrameNumbersAreRefused) {
  const std::string scene = (dir_ / "late.json").string();
  std::ofstream(scene) << R"({"render": {"width": 8, "height": 4, "fps": 24,
    "time": 1e300}})";
  const std::string planeScene = (dir_ / "late_plane.json").string();
  std::ofstream(planeScene) << R"({"render": {"width": 8, "height": 4, "fps": 24,
    "time": -1e300}, "volumetrics": [{"server": "Vethra_Horizel"}]})";
  const std::string out = " -q --width 8 --height 4 -o " + (dir_ / "t_#.png").string();
  const struct {
    std::string arguments, message;
  } cases[] = {
      {"render --time 1e8" + out,
       "horizel: --time: the time 1e+08 s at 30 frames per second is frame 3000000000, beyond "
       "the 32-bit frame numbers\n"},
      {"render --time 1e300" + out, "horizel: --time: the time 1e+300 s at 30 frames per second"},
      {"render --time -71582789" + out, "horizel: --time: the time -7.15828e+07 s"},
      {"render " + scene + out,
       "horizel: " + scene + ":2:5: render.time: the time 1e+300 s at 24 frames per second"},
      {"render " + planeScene + out,
       "horizel: " + planeScene + ":2:5: render.time: the time -1e+300 s at 24 frames per second"},
      {"preview " + planeScene,
       "horizel: " + planeScene + ":2:5: render.time: the time -1e+300 s at 24 frames per second"},
      {"render --tile 1/2 --time 1e8 -q --width 8 --height 4 -o " + (dir_ / "p.exr").string(),
       "horizel: --time: the time 1e+08 s"},
  };
  for (const auto &c : cases) {
    std::string output;
    EXPECT_EQ(runProgram(c.arguments, output), 2) << c.arguments << "\n" << output;
    EXPECT_EQ(output.rfind(c.message, 0), 0u) << c.arguments << "\n" << output;
    for (const std::string &file : leftBehind())
      if (file != scene && file != planeScene) ADD_FAILURE() << c.arguments << " left " << file;
  }
  // The last frame numbers still render.
  std::string output;
  EXPECT_EQ(runProgram("render --time 71582788.2" + out, output), 0) << output;
  EXPECT_TRUE(fs::exists(dir_ / "t_2147483646.png")) << output;
}

// Limits set in the environment that are no positive whole number are refused at start,
// for every command, rather than silently left at their defaults.
TEST_F(CommandLineFaults, UnusableInputLimitsInTheEnvironmentAreRefused) {
  const std::string render = "render -q --width 8 --height 4 -o " + (dir_ / "out.png").string();
  for (const char *variable : {"HORIZEL_MAX_INPUT_MB", "HORIZEL_MAX_IMAGE_PIXELS"})
    for (const char *value : {"-1", "0", "abc", "1e3", "18446744073709551616", " 5", "5 "}) {
      ::setenv(variable, value, 1);
      for (const std::string &arguments : {render, std::string("info")}) {
        std::string output;
        EXPECT_EQ(runProgram(arguments, output), 2) << variable << "=" << value << "\n" << output;
        EXPECT_EQ(output.rfind("horizel: " + std::string(variable) + "=" + value +
                                   ": expected a whole number from 1 to ",
                               0),
                  0u)
            << output;
      }
      ::unsetenv(variable);
      for (const std::string &file : leftBehind()) ADD_FAILURE() << value << " left " << file;
    }
  // MiB that would not fit 64 bits in bytes are refused as well; a plain number is taken.
  ::setenv("HORIZEL_MAX_INPUT_MB", "17592186044416", 1);
  std::string output;
  EXPECT_EQ(runProgram(render, output), 2) << output;
  ::setenv("HORIZEL_MAX_INPUT_MB", "17592186044415", 1);
  ::setenv("HORIZEL_MAX_IMAGE_PIXELS", "268435456", 1);
  EXPECT_EQ(runProgram(render, output), 0) << output;
  ::unsetenv("HORIZEL_MAX_INPUT_MB");
  ::unsetenv("HORIZEL_MAX_IMAGE_PIXELS");
}

// Messages say what is really wrong: the system's reason for a scene that cannot be read or
// a folder that cannot be reached, a name with a NUL character shown whole, and an empty file
// name as empty (not as the scene's folder it would name).
TEST_F(CommandLineFaults, MessagesKeepTheReason) {
  // A folder of 4,423 characters exists, made one step at a time, but no path reaches it.
  fs::path deep = dir_;
  std::string longPart(200, 'd');
  int at = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  while (deep.string().size() < 4423 - 201) {
    ASSERT_EQ(::mkdirat(at, longPart.c_str(), 0755), 0);
    int next = ::openat(at, longPart.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    ASSERT_GE(next, 0);
    at = next;
    deep /= longPart;
  }
  const std::string lastPart(4423 - deep.string().size() - 1, 'e');
  ASSERT_EQ(::mkdirat(at, lastPart.c_str(), 0755), 0);
  ::close(at);
  deep /= lastPart;
  ASSERT_EQ(deep.string().size(), 4423u);

  fs::path nulFile = dir_ / "nul_file.json", nulName = dir_ / "nul_name.json";
  std::ofstream(nulFile) << R"({"images": [{"name": "t", "file": "out\u0000/../../etc/x.png"}]})";
  std::ofstream(nulName) << R"({"lights": [{"name": "Key"}],
    "objects": [{"shape": "sphere", "exclude_lights": ["Key\u0000Fill"]}]})";
  fs::path emptyName = dir_ / "empty_name.json";
  std::ofstream(emptyName) << R"({"environment": {"file": ""}})";
  const std::string out = " -q --width 8 --height 4 -o " + (dir_ / "out.png").string();
  const struct {
    std::string arguments, message;
  } cases[] = {
      {"render -q -o " + (deep / "out.png").string(),
       "horizel: " + (deep / "out.png").string() + ": the folder " + deep.string() +
           " cannot be reached: File name too long\n"},
      // Reading the program's own memory from its start fails, whoever runs it.
      {"render /proc/self/mem" + out,
       "horizel: /proc/self/mem:1:1: cannot read the scene file: Input/output error\n"},
      {"panel /proc/self/mem",
       "horizel: /proc/self/mem:1:1: cannot read the scene file: Input/output error\n"},
      {"render " + nulFile.string() + out,
       "horizel: " + nulFile.string() +
           ":1:27: images[0].file: a file name cannot hold the character \\u0000\n"},
      {"render " + nulName.string() + out,
       "horizel: " + nulName.string() +
           ":2:56: objects[0].exclude_lights[0]: no light named \"Key\\u0000Fill\"\n"},
      {"render " + emptyName.string() + out,
       "horizel: " + emptyName.string() +
           ":1:18: environment.file: a file name is needed, not an empty text\n"},
  };
  for (const auto &c : cases) {
    std::string output;
    EXPECT_EQ(runProgram(c.arguments, output), 2) << c.arguments << "\n" << output;
    EXPECT_EQ(output, c.message) << c.arguments;
  }
  // The deep folder is removed by a tool that walks it one step at a time.
  EXPECT_EQ(std::system(("rm -rf " + (dir_ / longPart).string()).c_str()), 0);
  if (::geteuid() != 0) {  // permissions bind everyone but root
    fs::path locked = dir_ / "locked.json";
    std::ofstream(locked) << "{}";
    fs::permissions(locked, fs::perms::none);
    std::string output;
    EXPECT_EQ(runProgram("render " + locked.string() + out, output), 2) << output;
    EXPECT_EQ(output, "horizel: " + locked.string() +
                          ":1:1: cannot read the scene file: Permission denied\n");
  }
}

// What a command prints must arrive: a full disk behind standard output fails the command.
TEST_F(CommandLineFaults, StandardOutputThatCannotBeWrittenFails) {
  const std::string scene = HORIZEL_SOURCE_DIR "/examples/default.json";
  for (const std::string &arguments :
       {std::string("info"), std::string("panel"), "panel " + scene, std::string("--help"),
        std::string("render --help"),
        "render --width 8 --height 4 -o " + (dir_ / "out.png").string()}) {
    // Standard error stays with the test; standard output goes to the full device.
    std::string output;
    const int status =
        runShell(std::string(HORIZEL_PROGRAM_PATH) + " " + arguments + " 2>&1 >/dev/full", output);
    ASSERT_TRUE(WIFEXITED(status)) << arguments;
    EXPECT_EQ(WEXITSTATUS(status), 1) << arguments << "\n" << output;
    EXPECT_NE(output.find("horizel: cannot write to standard output: No space left on device"),
              std::string::npos)
        << arguments << "\n"
        << output;
  }
}

}  // namespace
}  // namespace horizel::test
