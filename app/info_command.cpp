// `horizel info`: loads a plug-in module, prints its descriptor and server table, and
// activates each server the host knows the class of, as a render would.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "host/host.h"
#include "host/loader/module_loader.h"
#include "lwinterface.h"
#include "lwvolume.h"

namespace horizel::app {

namespace {

// Activates one server with zeroed records of its class; empty when the host does not know
// the class.
std::string activationReport(const host::LoadedModule &module, const ServerRecord &server) {
  const std::string className = server.className;
  int result;
  if (className == LWVOLUMETRIC_HCLASS) {
    LWInstanceFuncs inst{};
    LWItemFuncs item{};
    LWRenderFuncs rend{};
    LWVolumetricHandler handler{};
    handler.inst = &inst;
    handler.item = &item;
    handler.rend = &rend;
    result = module.tryActivate(className, server.name, LWVOLUMETRIC_VERSION, &handler);
  } else if (className == LWVOLUMETRIC_ICLASS) {
    LWInterface iface{};
    result = module.tryActivate(className, server.name, LWVOLUMETRIC_VERSION, &iface);
  } else {
    return "not activated (class unknown to this host)";
  }
  return std::to_string(result) + " (" + host::activationResultName(result) + ")";
}

int runInfo(const std::string &path) {
  std::unique_ptr<host::LoadedModule> module;
  try {
    module = host::LoadedModule::open(path);
  } catch (const host::ModuleError &e) {
    std::fprintf(stderr, "horizel: %s\n", moduleFailure(e.path(), e.what()).c_str());
    return kUsageStatus;
  }
  const ModuleDescriptor &descriptor = module->descriptor();
  std::printf("Module   %s\n", module->path().c_str());
  std::printf("Sync     0x%08x\n", static_cast<unsigned>(descriptor.sysSync));
  std::printf("Version  %u\n", static_cast<unsigned>(descriptor.sysVersion));
  std::printf("Machine  0x%08x\n", static_cast<unsigned>(descriptor.sysMachine));
  std::printf("Servers  %zu\n", module->servers().size());

  // Services answer from the current host, so activation sees a host as a render would.
  host::Host host;
  std::printf("  %-3s %-24s %-24s %s\n", "#", "Class", "Name", "Activation (version 4)");
  int index = 1;
  for (const ServerRecord *server : module->servers()) {
    std::string report = activationReport(*module, *server);
    std::printf("  %-3d %-24s %-24s %s\n", index++, server->className, server->name,
                report.c_str());
  }
  return 0;
}

}  // namespace

void registerInfoCommand(CLI::App &app, CommandRunner &run) {
  auto *cmd = app.add_subcommand(
      "info", "Load a plug-in module, list its servers and the result of activating each");
  auto path = std::make_shared<std::string>();
  cmd->add_option(
         "--module", *path,
         "Plug-in module file (default: horizel.p beside the program, or in ../lib/horizel/)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->callback([&run, path] {
    std::string file = path->empty() ? defaultModulePath() : *path;
    run = [file] { return runInfo(file); };
  });
}

}  // namespace horizel::app
