// `horizel preview`: serves a page on the loopback address that shows the scene's first
// volumetric's panel beside a preview refining pass by pass; a change on the page renders
// again. Runs until SIGINT, SIGTERM or SIGHUP, then stops the render and the server and
// exits with 128 plus the signal's number (130, 143, 129), as an interrupted render does.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "commands.h"
#include "host/files/input_files.h"
#include "host/loader/module_loader.h"
#include "host/preview/preview_server.h"
#include "host/preview/progressive_preview.h"
#include "host/render/render_session.h"
#include "host/scene/scene_limits.h"

namespace horizel::app {

namespace {

using namespace horizel::host;

struct PreviewArgs {
  std::string scene, module, save;
  bool saveGiven = false;
  int port = 0;
  int threads = -1;  // the scene's own
};

// How long a stop waits for the render and the requests in hand to finish.
constexpr std::chrono::seconds kCleanStopLimit{3};

int fail(const std::string &message, int status = kUsageStatus) {
  std::fprintf(stderr, "horizel: %s\n", message.c_str());
  return status;
}

// The signals that end the preview, taken by a thread of their own rather than by a handler:
// blocked here, before any thread starts, so that every thread inherits the mask.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

int runPreview(const PreviewArgs &args) {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  struct Unblock {
    sigset_t set;
    ~Unblock() { pthread_sigmask(SIG_UNBLOCK, &set, nullptr); }
  } unblock{signals};

  // 1. The scene and its volumetrics, as `horizel render` reads them.
  std::unique_ptr<RenderSession> session;
  try {
    if (std::string why = fileKindProblem(args.scene); !why.empty())
      return fail(args.scene + ": cannot read the scene file: " + why);
    const std::string modulePath = args.module.empty() ? defaultModulePath() : args.module;
    session = std::make_unique<RenderSession>(SceneSource::fromFile(args.scene), modulePath);
  } catch (const SceneFileError &e) {
    return fail(e.what());
  } catch (const ModuleError &e) {
    return fail(moduleFailure(e.path(), e.what()));
  }
  for (const std::string &warning : session->warnings())
    std::fprintf(stderr, "horizel: %s\n", warning.c_str());
  if (session->volumetrics().empty()) return fail(args.scene + ": the scene has no volumetric");
  if (args.threads >= 0) session->scene().render.threads = args.threads;

  // 2. The render thread and the server.
  std::unique_ptr<ProgressivePreview> preview;
  try {
    preview = std::make_unique<ProgressivePreview>(*session);
  } catch (const std::exception &e) {
    return fail(args.scene + ": " + e.what());
  }
  PreviewServer server(
      *preview, args.saveGiven ? (args.save.empty() ? args.scene : args.save) : std::string());
  try {
    server.bind(args.port);
  } catch (const std::exception &e) {
    return fail(e.what(), kFailureStatus);
  }
  std::printf("%s\n", server.address().c_str());
  std::fflush(stdout);

  // 3. Until a signal comes.
  std::atomic<bool> served{false};
  std::atomic<bool> stopped{false};
  int caught = 0;
  std::thread stopper;
  std::thread waiter([&] {
    const timespec tick{0, 100 * 1000 * 1000};
    while (!served) {
      const int sig = sigtimedwait(&signals, nullptr, &tick);
      if (sig <= 0) continue;
      caught = sig;
      // The clean stop waits for the pixel each render thread is tracing, which settings the
      // page may give can make last for ever: it runs on a thread of its own, and this one
      // ends the program by the signal once it has taken too long or a second signal comes.
      stopper = std::thread([&] {
        preview->stop();
        // A stop asked before the server listens would be lost: wait until it does (or
        // ended).
        while (!served && !server.running())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.stop();
        stopped = true;
      });
      const auto deadline = std::chrono::steady_clock::now() + kCleanStopLimit;
      while (!stopped && std::chrono::steady_clock::now() < deadline)
        if (sigtimedwait(&signals, nullptr, &tick) > 0) break;
      if (!stopped) {
        std::fprintf(stderr, "horizel: the render did not stop within %d s; ending now\n",
                     int(kCleanStopLimit.count()));
        // The program's interrupt handler removes what is being written and ends the
        // process by this signal.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        std::raise(caught);
        std::_Exit(128 + caught);  // a signal the program was started with ignored
      }
      return;
    }
  });
  const bool listened = server.run();
  served = true;
  waiter.join();
  if (stopper.joinable()) stopper.join();
  preview.reset();
  if (caught) {
    // Stopped cleanly: now end by that signal, as `horizel render` does, so that whatever
    // started the program sees it was stopped.
    std::signal(caught, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    std::raise(caught);
    return 128 + caught;
  }
  return listened ? 0 : fail("the server stopped: it could not accept connections", kFailureStatus);
}

}  // namespace

void registerPreviewCommand(CLI::App &app, CommandRunner &run) {
  auto args = std::make_shared<PreviewArgs>();
  auto *cmd = app.add_subcommand(
      "preview",
      "Serve a page on 127.0.0.1 with the scene's first volumetric's panel beside a live preview");
  cmd->add_option("scene", args->scene, "Scene file (JSON)")
      ->option_text("FILE")
      ->required()
      ->check(nonEmptyValue());
  cmd->add_option("--port", args->port, "Port on 127.0.0.1 (default 0: a free one)")
      ->option_text("N")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(0, 65535));
  using namespace host::limits;
  cmd->add_option("--threads", args->threads,
                  "Render threads, " + std::to_string(kMinThreads) + " to " +
                      std::to_string(kMaxThreads) + " (0: every core; default: the scene's)")
      ->option_text("N")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinThreads, kMaxThreads));
  auto *save = cmd->add_option("--save", args->save,
                               "Where the page's Save writes the scene with the plane's saved "
                               "data, as --save-scene does (without FILE: the scene file itself)")
                   ->option_text("[FILE]")
                   ->expected(0, 1);
  cmd->add_option("--module", args->module,
                  "Plug-in module file (default: horizel.p beside the program)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->callback([&run, args, save] {
    args->saveGiven = save->count() > 0;
    run = [args] { return runPreview(*args); };
  });
}

}  // namespace horizel::app
