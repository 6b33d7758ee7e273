// `horizel info` loads a plug-in file, lists its servers and activates each.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "shell_command.h"
#include "temporary_folder.h"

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

class InfoCommand : public horizel::test::TemporaryFolderTest {
 protected:
  // Runs `program` with arguments; its exit status, and what it wrote to standard output
  // and, apart, to standard error.
  ProgramRun runProgram(const std::string &arguments,
                        const std::string &program = HORIZEL_PROGRAM_PATH) const {
    const std::string errFile = at("stderr.txt");
    ProgramRun run{-1, {}, {}};
    const int status =
        horizel::test::runShell("'" + program + "' " + arguments + " 2>'" + errFile + "'", run.out);
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = horizel::test::fileBytes(errFile);
    std::filesystem::remove(errFile);
    return run;
  }
};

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

TEST_F(InfoCommand, ListsBothServersOfThePlane) {
  ProgramRun run = runProgram("info");  // the plug-in beside the program
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Sync     0x04121994"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Version  3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Machine  0x00000300"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Servers  2"), std::string::npos) << run.out;
  auto lines = serverLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  const char *classes[] = {"VolumetricHandler", "VolumetricInterface"};
  for (size_t i = 0; i < 2; ++i) {
    std::istringstream fields(lines[i]);
    std::string index, className, name, result;
    fields >> index >> className >> name >> result;
    EXPECT_EQ(index, std::to_string(i + 1)) << lines[i];
    EXPECT_EQ(className, classes[i]) << lines[i];
    EXPECT_EQ(name, "Vethra_Horizel") << lines[i];
    EXPECT_EQ(result, "0") << lines[i];
  }
}

TEST_F(InfoCommand, ModuleOption) {
  ProgramRun run = runProgram(std::string("info --module '") + HORIZEL_FIXTURE_MODULE + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(HORIZEL_FIXTURE_MODULE), std::string::npos) << run.out;
  auto lines = serverLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_NE(lines[0].find("Fixture_Plane"), std::string::npos) << lines[0];
}

TEST_F(InfoCommand, BadModuleFailsWithOneLine) {
  const std::string textFile = writeFile("text.p", "not a module\n");
  const std::string cases[] = {"/nonexistent/horizel.p", textFile, HORIZEL_FIXTURE_NO_DESCRIPTOR,
                               HORIZEL_FIXTURE_BAD_SYNC};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ProgramRun run = runProgram("info --module '" + cases[i] + "'");
    EXPECT_EQ(run.status, 2) << "case " << i;
    EXPECT_TRUE(run.out.empty()) << "case " << i << ": " << run.out;
    // One line that names the file.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1)
        << "case " << i << ": " << run.err;
    EXPECT_NE(run.err.find(cases[i]), std::string::npos) << "case " << i << ": " << run.err;
  }
}

// A program without its plug-in (copied alone, or installed without it) says where it looked
// and how to give the plug-in's file, from every command that loads it.
TEST_F(InfoCommand, MissingModuleSaysHowToGiveOne) {
  namespace fs = std::filesystem;
  const std::string program = at("horizel");
  fs::copy_file(HORIZEL_PROGRAM_PATH, program);
  const std::string scene =
      writeFile("plane.json", R"({"render": {"width": 8, "height": 4}, "volumetrics": [{}]})");
  const std::string render = "render '" + scene + "' -q -o '" + at("out.png") + "'";
  const std::string missing = at("other.p");
  const struct {
    std::string arguments, module;
  } cases[] = {{"info", at("horizel.p")},
               {"panel", at("horizel.p")},
               {render, at("horizel.p")},
               {"info --module '" + missing + "'", missing}};
  for (const auto &c : cases) {
    ProgramRun run = runProgram(c.arguments, program);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, "horizel: " + c.module +
                           ": no such file (the plug-in is looked for as horizel.p beside the "
                           "program, then in ../lib/horizel/ from it; give its file with "
                           "--module FILE)\n")
        << c.arguments;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.png"));
}

// A module file cut short used to kill the program inside the dynamic loader (SIGBUS):
// every command that loads a module refuses it with one line naming the file.
TEST_F(InfoCommand, ModuleCutShortIsRefusedByEveryCommand) {
  namespace fs = std::filesystem;
  const std::string cut =
      writeFile("cut.p", horizel::test::fileBytes(HORIZEL_MODULE_PATH).substr(0, 4096));
  const std::string scene =
      writeFile("plane.json", R"({"render": {"width": 8, "height": 4}, "volumetrics": [{}]})");
  const std::string module = " --module '" + cut + "'";
  const std::string cases[] = {"info" + module, "panel" + module,
                               "render '" + scene + "' -q -o '" + at("out.png") + "'" + module};
  for (const std::string &arguments : cases) {
    ProgramRun run = runProgram(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    const std::string says = "horizel: " + cut +
                             ": not a loadable shared library: the file is cut short or damaged "
                             "(its loaded segments reach to byte ";
    EXPECT_EQ(run.err.substr(0, says.size()), says) << arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.png")) << arguments;
  }
}

}  // namespace
