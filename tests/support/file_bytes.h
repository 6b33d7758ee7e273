// A whole file read as bytes, for tests that compare files, cut them short or copy them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace horizel::test {

// The bytes of the file at `path`, as they are; empty when it cannot be read.
inline std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace horizel::test
