/*
 * Turns a module file into a LoadedModule and runs its servers. open checks the file, loads it,
 * validates the descriptor, collects the server records and calls startup last; a failure on the
 * way throws a ModuleError. The records and the descriptor lie in the library's own memory, so
 * they are valid while its handle is open. Activation looks a record up by class and name and
 * calls its function with the host's global callback.
 */
#include "host/loader/module_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "host/core/service_registry.h"
#include "host/loader/module_file_check.h"

namespace horizel::host {

namespace {

// A server table longer than this is taken for a table without its terminating record.
constexpr size_t kMaxServers = 4096;

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
  return text;
}

std::string dlMessage() {
  // dlerror clears the pending message as it returns it, so it is called once and the result kept.
  const char *message = dlerror();
  return message ? message : "unknown reason";
}

}  // namespace

const char *activationResultName(int result) {
  switch (result) {
    case AFUNC_OK:
      return "AFUNC_OK";
    case AFUNC_BADVERSION:
      return "AFUNC_BADVERSION";
    case AFUNC_BADGLOBAL:
      return "AFUNC_BADGLOBAL";
    case AFUNC_BADLOCAL:
      return "AFUNC_BADLOCAL";
    case AFUNC_BADAPP:
      return "AFUNC_BADAPP";
    default:
      return "unknown result";
  }
}

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With an error code these queries do not throw; a path that cannot be examined counts as
  // missing.
  if (!fs::exists(path, ec)) throw ModuleError(path, "no such file");
  if (fs::is_directory(path, ec)) throw ModuleError(path, "is a directory, not a module file");
  // The loader maps what the headers say without looking: a file cut short would kill the
  // program at the first read past its end, and one for another machine would read as missing.
  if (std::string why = moduleFileProblem(path); !why.empty()) throw ModuleError(path, why);

  // Owned from here on, so a throw below closes the library through the destructor. As started_ is
  // still false, shutdown is not called then.
  std::unique_ptr<LoadedModule> module(new LoadedModule);
  module->path_ = path;
  // dlopen searches the library path for a name without a slash; a module file is a file.
  std::string absolute = fs::absolute(path, ec).string();
  if (ec) absolute = path;
  // Drops any older error, so that dlMessage reports this dlopen.
  dlerror();
  // RTLD_NOW resolves function symbols at once, so a missing one fails here and not in the middle
  // of a later call. RTLD_LOCAL keeps the module's symbols from serving libraries loaded
  // afterwards.
  module->handle_ = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->handle_)
    throw ModuleError(path, "not a loadable shared library (" + dlMessage() + ")");

  dlerror();
  void *symbol = dlsym(module->handle_, "_mod_descrip");
  if (!symbol) throw ModuleError(path, "not a plug-in module: it does not export _mod_descrip");
  const auto *descriptor = static_cast<const ModuleDescriptor *>(symbol);
  // The sync word is tested first, then the layout version; the fields after them are read only
  // once both match.
  if (descriptor->sysSync != MOD_SYSSYNC)
    throw ModuleError(path, "module descriptor has sync word " + hex(descriptor->sysSync) +
                                ", expected " + hex(MOD_SYSSYNC));
  if (descriptor->sysVersion != MOD_SYSVER)
    throw ModuleError(path, "module descriptor has layout version " +
                                std::to_string(descriptor->sysVersion) + ", expected " +
                                std::to_string(MOD_SYSVER));
  if (!descriptor->serverDefs) throw ModuleError(path, "module descriptor has no server table");
  module->descriptor_ = descriptor;

  // The table has no count: a null className ends it.
  for (const ServerRecord *record = descriptor->serverDefs; record->className; ++record) {
    // Tested before the push, so 4096 records are accepted and one more is refused.
    if (module->servers_.size() == kMaxServers)
      throw ModuleError(path, "server table has no terminating record");
    // findServer compares the name and tryActivate calls the function without testing either for
    // null; this check is what allows that.
    if (!record->name || !record->activate)
      throw ModuleError(path, std::string("server of class \"") + record->className +
                                  "\" lacks a name or an activation function");
    module->servers_.push_back(record);
  }

  // Startup is optional. Without one the token stays null, and shutdown receives that null.
  if (descriptor->startup) {
    module->token_ = descriptor->startup();
    if (!module->token_) throw ModuleError(path, "module startup failed (returned null)");
  }
  // Set only after startup has succeeded, so shutdown is never called for a module that did not
  // start.
  module->started_ = true;
  return module;
}

LoadedModule::~LoadedModule() {
  // Shutdown is code inside the library, so it must run before dlclose.
  if (started_ && descriptor_->shutdown) descriptor_->shutdown(token_);
  if (handle_) dlclose(handle_);
}

const ServerRecord *LoadedModule::findServer(const std::string &className,
                                             const std::string &name) const {
  // Where the table repeats a class and name, the first record wins.
  for (const ServerRecord *record : servers_)
    if (className == record->className && name == record->name) return record;
  return nullptr;
}

int LoadedModule::tryActivate(const std::string &className, const std::string &name, int version,
                              void *local, void *serverData) const {
  const ServerRecord *record = findServer(className, name);
  if (!record)
    throw ModuleError(path_, "no server \"" + name + "\" of class \"" + className + "\"");
  return record->activate(version, &hostGlobal, local, serverData);
}

void LoadedModule::activate(const std::string &className, const std::string &name, int version,
                            void *local, void *serverData) const {
  // A missing server has already thrown a plain ModuleError here; ActivationError is left for
  // servers that ran and refused.
  int result = tryActivate(className, name, version, local, serverData);
  if (result != AFUNC_OK)
    throw ActivationError(path_,
                          "activation of " + className + " \"" + name + "\" (version " +
                              std::to_string(version) + ") failed with " + std::to_string(result) +
                              " (" + activationResultName(result) + ")",
                          result);
}

}  // namespace horizel::host
