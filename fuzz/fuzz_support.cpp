/*
 * Gives fuzz targets input files on disk, reading limits and a way to abort. Each suffix keeps one
 * path for the whole process, and a later call with that suffix overwrites the file.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace horizel::fuzz {

namespace {
// The input files by suffix, removed when the process ends.
struct InputFiles {
  std::map<std::string, std::string> paths;
  // Runs on a normal exit only: abort skips static destructors, so the files outlast a call to
  // fail.
  ~InputFiles() {
    for (const auto &[suffix, path] : paths) std::remove(path.c_str());
  }
};
}  // namespace

const std::string &writeInputFile(const uint8_t *data, size_t size, const std::string &suffix) {
  static InputFiles files;
  std::string &path = files.paths[suffix];
  if (path.empty())
    path = (std::filesystem::temp_directory_path() /
            ("horizel_fuzz_" + std::to_string(::getpid()) + "_input" + suffix))
               .string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  // Closing flushes the buffered bytes, so the check below also catches a late write error.
  out.close();
  if (!out) fail("cannot write the input file " + path);
  return path;
}

void limitInputs() {
  ::setenv("HORIZEL_MAX_INPUT_MB", "16", 1);
  ::setenv("HORIZEL_MAX_IMAGE_PIXELS", "4194304", 1);
}

void fail(const std::string &what) {
  std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
  std::abort();
}

}  // namespace horizel::fuzz
