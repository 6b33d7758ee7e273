// Running a shell command from a test and keeping what it writes to standard output.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace horizel::test {

// Runs `command` through the shell; returns its status as pclose gives it (-1 when it cannot
// be started, `output` then untouched) and fills `output` with what it wrote to standard
// output.
inline int runShell(const std::string &command, std::string &output) {
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 512> buffer;
  output.clear();
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  return pclose(pipe);
}

}  // namespace horizel::test
