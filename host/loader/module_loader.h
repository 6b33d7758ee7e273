// Loads a plug-in module file the way LightWave does: open the shared library, read its
// `_mod_descrip`, check the descriptor, call startup, and activate servers by class and
// name. Unloading calls shutdown with startup's token and closes the library.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lwmodule.h"

namespace horizel::host {

// A module that cannot be loaded or a server that cannot be activated. The message names
// the file.
class ModuleError : public std::runtime_error {
 public:
  ModuleError(std::string path, const std::string &message)
      : std::runtime_error(path + ": " + message), path_(std::move(path)) {}
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// An activation that returned something other than AFUNC_OK.
class ActivationError : public ModuleError {
 public:
  ActivationError(std::string path, const std::string &message, int result)
      : ModuleError(std::move(path), message), result_(result) {}
  int result() const { return result_; }

 private:
  int result_;
};

// "AFUNC_OK", "AFUNC_BADVERSION", ... or "unknown result" for a code outside the list.
const char *activationResultName(int result);

class LoadedModule {
 public:
  // Opens `path` and runs the module's startup. Throws ModuleError for a missing file, a
  // file that is not a shared library of this machine or is cut short (module_file_check.h),
  // one without `_mod_descrip`, a descriptor with the
  // wrong sync word or layout version, a missing server table, or a failed startup.
  static std::unique_ptr<LoadedModule> open(const std::string &path);
  // Calls shutdown with startup's token, then closes the library.
  ~LoadedModule();
  LoadedModule(const LoadedModule &) = delete;
  LoadedModule &operator=(const LoadedModule &) = delete;

  const std::string &path() const { return path_; }
  const ModuleDescriptor &descriptor() const { return *descriptor_; }
  // The server table without its terminating record. Pointers live as long as this object.
  const std::vector<const ServerRecord *> &servers() const { return servers_; }
  // The server of `className` and `name`, or null when the table has none.
  const ServerRecord *findServer(const std::string &className, const std::string &name) const;

  // Activates a server with the host's GlobalFunc and returns the activation's result.
  // Throws ModuleError only when the table has no such server.
  int tryActivate(const std::string &className, const std::string &name, int version, void *local,
                  void *serverData = nullptr) const;
  // As tryActivate, but a result other than AFUNC_OK throws ActivationError.
  void activate(const std::string &className, const std::string &name, int version, void *local,
                void *serverData = nullptr) const;

 private:
  LoadedModule() = default;

  std::string path_;
  void *handle_ = nullptr;
  const ModuleDescriptor *descriptor_ = nullptr;
  void *token_ = nullptr;
  bool started_ = false;
  std::vector<const ServerRecord *> servers_;
};

}  // namespace horizel::host
