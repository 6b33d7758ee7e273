/*
 * Finds the program's own plug-in and words load failures, adding search advice only when the
 * given path is absent.
 */
#include <filesystem>

#include "commands.h"
#include "host/files/program_files.h"

namespace horizel::app {

std::string defaultModulePath() {
  return host::programFile("horizel.p");
}

std::string moduleFailure(const std::string &path, const std::string &message) {
  std::error_code ec;
  // With an error code passed, exists() reports a failed check as false instead of throwing.
  if (std::filesystem::exists(path, ec)) return message;
  return message + " (the plug-in is looked for as horizel.p " + host::programFilePlaces() +
         "; give its file with --module FILE)";
}

}  // namespace horizel::app
