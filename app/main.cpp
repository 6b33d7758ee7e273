#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "host/files/input_files.h"
#include "host/files/temporary_file.h"
#include "progress_line.h"
#include "usage_check.h"

namespace {

using namespace horizel::app;

// Parses the command line and runs the command; returns the exit status.
int runCommandLine(int argc, char **argv) {
  // Named, so that usage lines say "horizel" rather than the path it was started by.
  CLI::App app{"Horizel " HORIZEL_VERSION
               ": an infinite ground plane module and the renderer that hosts it",
               "horizel"};
  app.set_version_flag("-V,--version", "horizel " HORIZEL_VERSION, "Print the version and exit");
  app.footer("\"horizel help COMMAND\" (or \"horizel COMMAND --help\") describes a command.");
  app.require_subcommand(1);
  // A repeated option takes its last value, so that a later word overrides an earlier one
  // (an alias, a script's defaults); options added after this inherit it.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CommandRunner run;
  registerRenderCommand(app, run);
  registerInfoCommand(app, run);
  registerPanelCommand(app, run);
  registerMergeCommand(app, run);
  registerPreviewCommand(app, run);
  std::vector<std::string> words = withHelpCommandRead({argv + 1, argv + argc});
  if (std::string why = usageProblem(app, words); !why.empty()) {
    std::fprintf(stderr, "horizel: %s\n", why.c_str());
    return kUsageStatus;
  }
  // The parser takes the words last first.
  std::reverse(words.begin(), words.end());
  try {
    app.parse(words);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    // The options' own checks word their faults ("--width: expected a whole number ...").
    std::fprintf(stderr, "horizel: %s\n", e.what());
    return kUsageStatus;
  }
  if (!run) return kUsageStatus;
  // Limits set in the environment are checked once, before any file is read by them.
  if (std::string why = horizel::host::inputLimitsProblem(); !why.empty()) {
    std::fprintf(stderr, "horizel: %s\n", why.c_str());
    return kUsageStatus;
  }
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

// What was printed must have arrived: a full disk or a closed pipe behind standard output is
// a failure, reported (exit status 1 unless the command failed already).
int finishStandardOutput(int status) {
  errno = 0;
  std::cout.flush();  // through standard output's buffer, which it shares
  std::fflush(stdout);
  const int error = errno;
  if (!std::ferror(stdout) && std::cout.good()) return status;
  std::fprintf(stderr, "horizel: cannot write to standard output: %s\n",
               error ? std::strerror(error) : "a write failed");
  return status == 0 ? kFailureStatus : status;
}

}  // namespace

int main(int argc, char **argv) {
  // First of all, so that an interrupt at any later moment removes what is being written.
  horizel::host::installInterruptCleanup(horizel::app::eraseProgressLineForSignal);
  // The program waits for the image readers it starts and needs how each ended; a program
  // started with child processes' ends ignored (inherited from a daemon or a job runner) would
  // have them reaped unseen, and every image they read refused.
  std::signal(SIGCHLD, SIG_DFL);
  return finishStandardOutput(runCommandLine(argc, argv));
}
