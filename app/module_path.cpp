#include <filesystem>

#include "commands.h"

namespace horizel::app {

std::string defaultModulePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "horizel.p";
  return (exe.parent_path() / "horizel.p").string();
}

}  // namespace horizel::app
