#include <cstdio>

#include "app/commands.h"

namespace horizel::app {

// Placeholder until the command is written: it says so and fails.
void registerInfoCommand(CLI::App &app, CommandRunner &run) {
  auto *cmd = app.add_subcommand("info", "not available yet");
  cmd->callback([&run] {
    run = [] {
      std::fprintf(stderr, "horizel: 'info' is not available yet\n");
      return 2;
    };
  });
}

}  // namespace horizel::app
