#include <cstdio>
#include <exception>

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
  } catch (const CLI::ParseError &e) {
    int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  try {
    return run ? run() : 2;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "horizel: %s\n", e.what());
    return 2;
  }
}
