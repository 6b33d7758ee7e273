#include "host/files/program_files.h"

#include <filesystem>
#include <system_error>

// The installed folder of the program's own files relative to its bin/ folder, as CMake
// computes it from the install layout.
#ifndef HORIZEL_PROGRAM_FILES_FROM_BIN
#error "HORIZEL_PROGRAM_FILES_FROM_BIN must name the installed folder relative to bin/"
#endif

namespace horizel::host {

namespace fs = std::filesystem;

std::vector<std::string> programFileFolders() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {"."};
  const fs::path bin = exe.parent_path();
  return {bin.string(), (bin / HORIZEL_PROGRAM_FILES_FROM_BIN).lexically_normal().string()};
}

std::string programFile(const std::string &name) {
  const std::vector<std::string> folders = programFileFolders();
  for (const std::string &folder : folders) {
    const fs::path path = fs::path(folder) / name;
    std::error_code ec;
    if (fs::exists(path, ec)) return path.string();
  }
  return (fs::path(folders.front()) / name).string();
}

std::string programFilePlaces() {
  return std::string("beside the program, then in ") + HORIZEL_PROGRAM_FILES_FROM_BIN + "/ from it";
}

}  // namespace horizel::host
