#include <cstdio>
#include <exception>
#include <new>

#include "commands.h"
#include "host/output/temporary_file.h"

int main(int argc, char **argv) {
  using namespace horizel::app;
  // First of all, so that an interrupt at any later moment removes what is being written.
  horizel::host::installInterruptCleanup();
  CLI::App app{"Horizel: an infinite ground plane module and the renderer that hosts it"};
  app.require_subcommand(1);
  CommandRunner run;
  registerRenderCommand(app, run);
  registerInfoCommand(app, run);
  registerPanelCommand(app, run);
  registerMergeCommand(app, run);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::fprintf(stderr, "horizel: %s\nRun with --help for more information.\n", e.what());
    return kUsageStatus;
  }
  if (!run) return kUsageStatus;
  // Commands report bad input themselves; what escapes them went wrong while running.
  try {
    return run();
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "horizel: out of memory\n");
    return kFailureStatus;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "horizel: %s\n", e.what());
    return kFailureStatus;
  }
}
