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
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "commands.h"
#include "host/files/input_files.h"
#include "host/loader/module_loader.h"
#include "host/preview/preview_server.h"
#include "host/preview/progressive_preview.h"
#include "host/render/frame_range.h"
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
// A signal the program was started with ignored (a hang-up under nohup, an interrupt for a
// job a script runs in the background) stays ignored: blocked, it would be kept for the
// thread to take, and end the preview.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&set, s);
  }
  return set;
}

// Takes the stop signals on a thread of its own from the program's start. Until serving()
// is called (the scene being read, the server not yet made), a signal ends the program at
// once, as it ends a render reading its scene; from then on it runs the clean stop given, on a
// thread of its own, and ends the program by the signal only when that has not finished within
// kCleanStopLimit or a second signal comes: the clean stop waits for the pixel each render
// thread is tracing, which settings the page may give can make last for ever.
class StopSignals {
 public:
  explicit StopSignals(const sigset_t &set) : set_(set), thread_([this] { run(); }) {}
  ~StopSignals() { finish(); }
  StopSignals(const StopSignals &) = delete;
  StopSignals &operator=(const StopSignals &) = delete;

  // From now on a signal calls `stop`.
  void serving(std::function<void()> stop) {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = std::move(stop);
  }
  // Ends the thread (and the clean stop, when one began); signals that come later stay
  // pending.
  void finish() {
    ended_ = true;
    if (thread_.joinable()) thread_.join();
    if (stopper_.joinable()) stopper_.join();
  }
  // The signal that came, or 0.
  int caught() const { return caught_; }

 private:
  // The program's interrupt handler removes what is being written and ends the process by
  // the signal.
  [[noreturn]] void dieBy(int signal) {
    pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);  // a signal the program was started with ignored
  }

  void run() {
    const timespec tick{0, 100 * 1000 * 1000};
    while (!ended_) {
      const int signal = sigtimedwait(&set_, nullptr, &tick);
      if (signal <= 0) continue;
      caught_ = signal;
      std::function<void()> stop;
      {
        // Held while dying, so that serving() cannot begin meanwhile.
        std::lock_guard<std::mutex> hold(lock_);
        if (!stop_) dieBy(signal);
        stop = stop_;
      }
      stopper_ = std::thread([this, stop] {
        stop();
        stopped_ = true;
      });
      const auto deadline = std::chrono::steady_clock::now() + kCleanStopLimit;
      while (!stopped_ && std::chrono::steady_clock::now() < deadline)
        if (sigtimedwait(&set_, nullptr, &tick) > 0) break;
      if (stopped_) return;
      std::fprintf(stderr, "horizel: the render did not stop within %d s; ending now\n",
                   int(kCleanStopLimit.count()));
      dieBy(signal);
    }
  }

  const sigset_t set_;
  std::mutex lock_;
  std::function<void()> stop_;
  std::atomic<bool> ended_{false}, stopped_{false};
  std::atomic<int> caught_{0};
  std::thread stopper_;
  std::thread thread_;  // last: it starts once the rest is made
};

int runPreview(const PreviewArgs &args) {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  struct Unblock {
    sigset_t set;
    ~Unblock() { pthread_sigmask(SIG_UNBLOCK, &set, nullptr); }
  } unblock{signals};
  StopSignals stops(signals);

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
  // The frame the passes render, refused as a render of the scene refuses it.
  const RenderSettings &render = session->scene().render;
  if (std::string why = frameAtTimeProblem(render.time, render.fps); !why.empty())
    return fail(session->source().locate("render.time", why).what());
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
  stops.serving([&] {
    preview->stop();
    // A stop asked before the server listens would be lost: wait until it does (or ended).
    while (!served && !server.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
  });
  const bool listened = server.run();
  served = true;
  stops.finish();
  preview.reset();
  if (const int caught = stops.caught()) {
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
