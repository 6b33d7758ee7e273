#include <cstdio>

#include "app/commands.h"

namespace horizel::app {

// Placeholder until the command is written: it says so and fails.
void registerRenderCommand(CLI::App &app, CommandRunner &run) {
  auto *cmd = app.add_subcommand("render", "not available yet");
  cmd->callback([&run] {
    run = [] {
      std::fprintf(stderr, "horizel: 'render' is not available yet\n");
      return 2;
    };
  });
}

}  // namespace horizel::app
