// The program's sub-commands. Each registers itself on the command line and sets `run` to
// the function that carries it out; the function returns the process exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace horizel::app {

using CommandRunner = std::function<int()>;

// Exit statuses (README.md lists them): 1 when something fails while running (writing a
// file or standard output), 2 for bad input or usage. SIGHUP, SIGINT and SIGTERM end the
// program by the signal itself, after it cleans up (host/files/temporary_file.h).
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
// A whole number in decimal from `low` to `high`: "expected a whole number from 1 to 16384,
// got 0" (or "got abc").
CLI::Validator wholeNumberIn(int low, int high);
// A number that is finite: "nan" or "inf" would render a frame of no time.
CLI::Validator finiteNumber();

// The plug-in file of the program's own: beside it in a build, in lib/horizel/ installed.
std::string defaultModulePath();
// The message of a module that could not be loaded from `path`: when there is no such file,
// it says where the plug-in is looked for and how to give another.
std::string moduleFailure(const std::string &path, const std::string &message);

}  // namespace horizel::app
