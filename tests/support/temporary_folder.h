// A test fixture with a folder of its own under the system's temporary folder, made before
// each test and removed after it. The folder's name holds the suite, the process and the
// test, so that tests running at once never share one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace horizel::test {

class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("horizel_" + std::string(test->test_suite_name()) + "_" + std::to_string(::getpid()) +
            "_" + test->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The path of `name` in the folder.
  std::string at(const std::string &name) const { return (dir_ / name).string(); }

  // Writes `bytes` as they are to the file `name` in the folder, over any file of that name;
  // the file's path.
  std::string writeFile(const std::string &name, const std::string &bytes) const {
    const std::string path = at(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Makes the folder `name` in the folder, with any folders above it; its path.
  std::string makeFolder(const std::string &name) const {
    std::filesystem::create_directories(dir_ / name);
    return at(name);
  }

  std::filesystem::path dir_;
};

}  // namespace horizel::test
