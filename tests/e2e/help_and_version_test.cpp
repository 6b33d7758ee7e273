// What `horizel --version` and `--help` print: the project's version, and help text a person
// reads.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "render_support.h"

namespace horizel::test {
namespace {

// The version comes from the project's version in CMake, passed to the program and to this
// test alike; the program's help carries it too.
TEST(HelpAndVersion, VersionIsTheProjectsVersion) {
  std::string output;
  EXPECT_EQ(runProgram("--version", output), 0) << output;
  EXPECT_EQ(output, "horizel " HORIZEL_VERSION "\n");
  EXPECT_EQ(runProgram("--help", output), 0) << output;
  EXPECT_EQ(output.rfind("Horizel " HORIZEL_VERSION ":", 0), 0u) << output;
}

// As in other tools with commands: "help" and "help COMMAND" show the help, "-V" the version.
TEST(HelpAndVersion, HelpCommandAndShortVersionFlagAnswerAsTheOptionsDo) {
  const struct {
    const char *arguments, *sameAs;
  } cases[] = {{"help", "--help"},
               {"help render", "render --help"},
               {"help merge", "merge --help"},
               {"-V", "--version"}};
  for (const auto &c : cases) {
    std::string output, expected;
    EXPECT_EQ(runProgram(c.arguments, output), 0) << c.arguments << "\n" << output;
    EXPECT_EQ(runProgram(c.sameAs, expected), 0) << c.sameAs;
    EXPECT_EQ(output, expected) << c.arguments;
  }
}

// Help is read by people: values named for what they are (FILE, PIXELS, I/N), limits in
// words, and no checks printed as the parser spells them ("INT:INT:INT in [1 - 16384]",
// "Excludes: --frames", "TEXT"); every description starts with a capital letter.
TEST(HelpAndVersion, HelpShowsNoParserArtefacts) {
  for (const char *arguments :
       {"--help", "render --help", "merge --help", "info --help", "panel --help"}) {
    std::string output;
    EXPECT_EQ(runProgram(arguments, output), 0) << arguments << "\n" << output;
    for (const char *artefact : {"INT", "FLOAT", "TEXT", "NUMBER", "FINITE", "NONEMPTY", " in [",
                                 "Excludes:", "REQUIRED", " x 4"})
      EXPECT_EQ(output.find(artefact), std::string::npos) << arguments << ": " << artefact;
    EXPECT_EQ(output.find("Usage: horizel "), output.find("Usage: ")) << output;
    // An option's or subcommand's line: its names, at least two spaces, its description.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  ", 0) != 0) continue;
      const size_t gap = line.find("  ", 2);
      if (gap == std::string::npos) continue;
      const size_t text = line.find_first_not_of(' ', gap);
      ASSERT_NE(text, std::string::npos) << line;
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(line[text])))
          << arguments << ": " << line;
    }
  }
}

}  // namespace
}  // namespace horizel::test
