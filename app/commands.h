// The program's sub-commands. Each registers itself on the command line and sets `run` to
// the function that carries it out; the function returns the process exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace horizel::app {

using CommandRunner = std::function<int()>;

void registerInfoCommand(CLI::App &app, CommandRunner &run);
void registerMergeCommand(CLI::App &app, CommandRunner &run);
void registerRenderCommand(CLI::App &app, CommandRunner &run);
void registerPanelCommand(CLI::App &app, CommandRunner &run);

// The plug-in file built beside this program.
std::string defaultModulePath();

}  // namespace horizel::app
