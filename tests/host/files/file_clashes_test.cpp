// Outputs kept apart from inputs and from each other: the same file is found through links,
// hard links and other spellings of its name, whether it exists yet or not.
#include "host/files/file_clashes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temporary_folder.h"

namespace horizel::host {
namespace {

namespace fs = std::filesystem;

class FileClashesTest : public test::TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    makeFolder("sub");
    writeFile("in.json", "{}");
    fs::create_symlink(dir_ / "in.json", dir_ / "link.json");
    fs::create_hard_link(dir_ / "in.json", dir_ / "hard.json");
    fs::create_symlink(dir_ / "later.png", dir_ / "dangling.png");
  }
};

TEST_F(FileClashesTest, AnOutputThatIsAnInputOrAnEarlierOutputIsRefused) {
  struct Case {
    std::string first, second;  // the input (or first output) and the output
    bool input;
    bool clash;
  };
  const Case cases[] = {
      {at("in.json"), at("in.json"), true, true},
      {at("in.json"), at("link.json"), true, true},
      {at("link.json"), at("in.json"), true, true},
      {at("in.json"), at("hard.json"), true, true},
      {at("in.json"), at("sub/../in.json"), true, true},
      {at("in.json"), at("other.png"), true, false},
      // Outputs that do not exist yet: the same by their canonical path.
      {at("later.png"), at("sub/../later.png"), false, true},
      // A link to nothing is replaced by what is written in its place, as writers do.
      {at("later.png"), at("dangling.png"), false, false},
      {at("a.png"), at("sub/a.png"), false, false},
      // An input that cannot be found was not read: no output is kept from it.
      {at("missing.json"), at("missing.json"), true, false},
  };
  for (const Case &c : cases) {
    FileClashes clashes;
    if (c.input)
      clashes.addInput(c.first, "FIRST");
    else
      clashes.addOutput(c.first, "FIRST");
    if (c.clash) {
      try {
        clashes.addOutput(c.second, "SECOND");
        ADD_FAILURE() << c.second << " was taken beside " << c.first;
      } catch (const FileClashError &e) {
        EXPECT_EQ(std::string(e.what()), c.second + ": is the same file as FIRST");
      }
    } else {
      EXPECT_NO_THROW(clashes.addOutput(c.second, "SECOND")) << c.first << " / " << c.second;
    }
  }
}

}  // namespace
}  // namespace horizel::host
