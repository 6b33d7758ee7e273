/*
 * Finds the plug-in beside the running program and explains a failed load of it.
 */
#include <filesystem>

#include "commands.h"

namespace horizel::app {

std::string defaultModulePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the bare file name is returned, without a folder.
  if (ec) return "horizel.p";
  return (exe.parent_path() / "horizel.p").string();
}

std::string moduleFailure(const std::string &path, const std::string &message) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return message;
  return message + " (the plug-in is looked for as horizel.p beside the program; give its file " +
         "with --module FILE)";
}

}  // namespace horizel::app
