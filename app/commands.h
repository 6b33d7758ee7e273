// The program's sub-commands. Each registers itself on the command line and sets `run` to
// the function that carries it out; the function returns the process exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace horizel::app {

using CommandRunner = std::function<int()>;

// Exit statuses (README.md lists them): 1 when something fails while running (writing a
// file or standard output), 2 for bad input or usage; 129, 130 and 143 are for SIGHUP,
// SIGINT and SIGTERM.
inline constexpr int kFailureStatus = 1;
inline constexpr int kUsageStatus = 2;

void registerInfoCommand(CLI::App &app, CommandRunner &run);
void registerMergeCommand(CLI::App &app, CommandRunner &run);
void registerRenderCommand(CLI::App &app, CommandRunner &run);
void registerPanelCommand(CLI::App &app, CommandRunner &run);
void registerPreviewCommand(CLI::App &app, CommandRunner &run);

// Refuses an empty value ("--tile: empty value"): an empty file name or range is a mistake,
// never the same as leaving the option out.
CLI::Validator nonEmptyValue();

// The plug-in file built beside this program.
std::string defaultModulePath();
// The message of a module that could not be loaded from `path`: when there is no such file,
// it says where the plug-in is looked for and how to give another.
std::string moduleFailure(const std::string &path, const std::string &message);

}  // namespace horizel::app
