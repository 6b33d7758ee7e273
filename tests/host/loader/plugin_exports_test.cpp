// The plug-in file exports its module descriptor and nothing else of ours.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "shell_command.h"

namespace {

TEST(PluginExports, OnlyModuleDescriptor) {
  std::string command = std::string("nm -D --defined-only '") + HORIZEL_MODULE_PATH + "' 2>&1";
  std::string output;
  int status = horizel::test::runShell(command, output);
  ASSERT_EQ(status, 0) << output;

  // Lines read "ADDRESS TYPE NAME"; the version node of the export map is an absolute
  // symbol of its own (type A) when the map names one.
  std::set<std::string> names;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name)) continue;
    if (type == "A") continue;
    names.insert(name);
  }
  EXPECT_EQ(names, std::set<std::string>{"_mod_descrip"}) << output;
}

}  // namespace
