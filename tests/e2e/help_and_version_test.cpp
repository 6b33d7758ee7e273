// What `horizel --version` and `--help` print: the project's version, and help text a person
// reads.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace horizel::test
