// `horizel info` loads a plug-in file, lists its servers and activates each.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the built program through a shell and checks what its commands print and return when they
// load a plug-in. runProgram gathers exit status, standard output and standard error into one
// ProgramRun, and serverLines picks the server rows out of a listing. Two tests read successful
// listings; the other three hand over files that cannot be loaded, or none, and expect exit status
// 2 with a message naming the file. Tests that need files of their own make them in the temporary
// directory and remove them at the end.
struct ProgramRun {
  int status;
  std::string out, err;
};

// Standard output comes back through the pipe and standard error through a file, so the two can be
// checked apart. Calls within one process share that file's name, so they must run one after
// another.
ProgramRun runProgram(const std::string &arguments,
                      const std::string &program = HORIZEL_PROGRAM_PATH) {
  // One file per test process: tests of several checkouts and ctest jobs run at once.
  auto errFile = std::filesystem::temp_directory_path() /
                 ("horizel_info_test_stderr_" + std::to_string(::getpid()) + ".txt");
  // Single quotes keep blanks in the paths from splitting them; arguments is inserted as it
  // stands, so callers quote their own paths.
  std::string command = "'" + program + "' " + arguments + " 2>'" + errFile.string() + "'";
  ProgramRun run{-1, {}, {}};
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  // pclose waits for the command to end. Only then is the error file complete, so it is read after
  // this.
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  std::stringstream text;
  // With an empty error file this insertion sets the fail bit of text, but str() still returns an
  // empty string.
  text << err.rdbuf();
  run.err = text.str();
  std::filesystem::remove(errFile);
  return run;
}

// The server lines of the listing: "  N  Class  Name  Result ...".
std::vector<std::string> serverLines(const std::string &out) {
  // Rows are found by a part of the class name and keep the order of the listing. Any other line
  // containing "Volumetric" would be counted too.
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.find("Volumetric") != std::string::npos) lines.push_back(line);
  return lines;
}

TEST(InfoCommand, ListsBothServersOfThePlane) {
  ProgramRun run = runProgram("info");  // the plug-in beside the program
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Sync     0x04121994"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Version  3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Machine  0x00000300"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Servers  2"), std::string::npos) << run.out;
  auto lines = serverLines(run.out);
  // ASSERT rather than EXPECT, because the loop below indexes two lines.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  const char *classes[] = {"VolumetricHandler", "VolumetricInterface"};
  for (size_t i = 0; i < 2; ++i) {
    // Extraction splits at whitespace, so the column widths may change without breaking the test.
    std::istringstream fields(lines[i]);
    std::string index, className, name, result;
    fields >> index >> className >> name >> result;
    EXPECT_EQ(index, std::to_string(i + 1)) << lines[i];
    EXPECT_EQ(className, classes[i]) << lines[i];
    EXPECT_EQ(name, "Vethra_Horizel") << lines[i];
    EXPECT_EQ(result, "0") << lines[i];
  }
}

TEST(InfoCommand, ModuleOption) {
  ProgramRun run = runProgram(std::string("info --module '") + HORIZEL_FIXTURE_MODULE + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  // The listing has to name the file that was asked for, which shows that the option was not
  // ignored.
  EXPECT_NE(run.out.find(HORIZEL_FIXTURE_MODULE), std::string::npos) << run.out;
  auto lines = serverLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_NE(lines[0].find("Fixture_Plane"), std::string::npos) << lines[0];
}

TEST(InfoCommand, BadModuleFailsWithOneLine) {
  auto textFile = std::filesystem::temp_directory_path() / "horizel_info_test_text.p";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the program opens it.
  std::ofstream(textFile) << "not a module\n";
  const std::string cases[] = {"/nonexistent/horizel.p", textFile.string(),
                               HORIZEL_FIXTURE_NO_DESCRIPTOR, HORIZEL_FIXTURE_BAD_SYNC};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ProgramRun run = runProgram("info --module '" + cases[i] + "'");
    EXPECT_EQ(run.status, 2) << "case " << i;
    // A refused module must not leave part of a listing on standard output.
    EXPECT_TRUE(run.out.empty()) << "case " << i << ": " << run.out;
    // One line that names the file.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1)
        << "case " << i << ": " << run.err;
    EXPECT_NE(run.err.find(cases[i]), std::string::npos) << "case " << i << ": " << run.err;
  }
  std::filesystem::remove(textFile);
}

// A program without its plug-in (copied alone, or installed without it) says where it looked
// and how to give the plug-in's file, from every command that loads it.
TEST(InfoCommand, MissingModuleSaysHowToGiveOne) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("horizel_alone_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string program = (dir / "horizel").string();
  // The copy goes into a new directory without a plug-in, so looking beside the program finds
  // nothing there.
  fs::copy_file(HORIZEL_PROGRAM_PATH, program);
  const std::string scene = (dir / "plane.json").string();
  std::ofstream(scene) << R"({"render": {"width": 8, "height": 4}, "volumetrics": [{}]})";
  const std::string render = "render '" + scene + "' -q -o '" + (dir / "out.png").string() + "'";
  const std::string missing = (dir / "other.p").string();
  // The first three cases expect the default path beside the copied program; the last expects the
  // path given with --module.
  const struct {
    std::string arguments, module;
  } cases[] = {{"info", (dir / "horizel.p").string()},
               {"panel", (dir / "horizel.p").string()},
               {render, (dir / "horizel.p").string()},
               {"info --module '" + missing + "'", missing}};
  for (const auto &c : cases) {
    ProgramRun run = runProgram(c.arguments, program);
    EXPECT_EQ(run.status, 2) << c.arguments;
    // The whole text is compared, so any further output on standard error fails the case.
    EXPECT_EQ(run.err, "horizel: " + c.module +
                           ": no such file (the plug-in is looked for as horizel.p beside the "
                           "program; give its file with --module FILE)\n")
        << c.arguments;
  }
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  fs::remove_all(dir);
}

// A module file cut short used to kill the program inside the dynamic loader (SIGBUS):
// every command that loads a module refuses it with one line naming the file.
TEST(InfoCommand, ModuleCutShortIsRefusedByEveryCommand) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("horizel_cut_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string cut = (dir / "cut.p").string();
  {
    std::ifstream in(HORIZEL_MODULE_PATH, std::ios::binary);
    // The first 4096 bytes keep the start of the file, where its headers are, while the segments
    // they describe reach past the new end.
    std::string bytes(4096, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream(cut, std::ios::binary) << bytes;
  }
  const std::string scene = (dir / "plane.json").string();
  std::ofstream(scene) << R"({"render": {"width": 8, "height": 4}, "volumetrics": [{}]})";
  const std::string module = " --module '" + cut + "'";
  const std::string cases[] = {
      "info" + module, "panel" + module,
      "render '" + scene + "' -q -o '" + (dir / "out.png").string() + "'" + module};
  for (const std::string &arguments : cases) {
    ProgramRun run = runProgram(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    // The expected text stops before the byte number, which depends on how the module was built.
    const std::string says = "horizel: " + cut +
                             ": not a loadable shared library: the file is cut short or damaged "
                             "(its loaded segments reach to byte ";
    // substr shortens its length to what is there, so a shorter message compares unequal instead
    // of throwing.
    EXPECT_EQ(run.err.substr(0, says.size()), says) << arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.png")) << arguments;
  }
  fs::remove_all(dir);
}

}  // namespace
