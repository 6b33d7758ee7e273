// `horizel render`: renders a scene file (or the built-in scene) to a picture, or a range
// of frames to numbered pictures.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "commands.h"
#include "host/files/input_files.h"
#include "host/files/temporary_file.h"
#include "host/film/film_outputs.h"
#include "host/loader/module_loader.h"
#include "host/pictures/image_output.h"
#include "host/pictures/picture_values.h"
#include "host/render/render_plan.h"
#include "host/render/render_session.h"
#include "host/scene/default_scene.h"
#include "host/scene/scene_limits.h"
#include "progress_line.h"
#include "render_stats.h"

namespace horizel::app {

namespace {

using namespace horizel::host;

// The command line: the render asked for, and how the program reports on it.
struct RenderArgs {
  RenderRequest request;
  bool quiet = false, stats = false;
  bool checkOnly = false;  // --check: everything a render checks first, then stop
};

// The default status suits bad input; failures while writing pass `kFailureStatus` instead.
int fail(const std::string &message, int status = kUsageStatus) {
  std::fprintf(stderr, "horizel: %s\n", message.c_str());
  return status;
}

// Reads the scene (or the built-in one) and loads its volumetrics; 0, or the exit status
// after saying why not.
int loadSession(const RenderRequest &request, std::unique_ptr<RenderSession> &session) {
  const std::string modulePath = request.module.empty() ? defaultModulePath() : request.module;
  try {
    const bool standardInput = request.scene == SceneSource::kStandardInputName;
    if (!request.scene.empty() && !standardInput)
      if (std::string why = fileKindProblem(request.scene); !why.empty())
        return fail(request.scene + ": cannot read the scene file: " + why);
    SceneSource source = request.scene.empty()
                             ? SceneSource::fromText(defaultSceneText(), "<built-in scene>", ".")
                         : standardInput ? SceneSource::fromStandardInput()
                                         : SceneSource::fromFile(request.scene);
    session = std::make_unique<RenderSession>(std::move(source), modulePath);
  } catch (const SceneFileError &e) {
    // Memory or processes running out while a file is read is a failure while running (a
    // farm retries it), not bad input.
    return fail(e.what(), e.kind() == FaultKind::WhileRunning ? kFailureStatus : kUsageStatus);
  } catch (const ModuleError &e) {
    return fail(moduleFailure(e.path(), e.what()));
  } catch (const std::bad_alloc &) {
    return fail((request.scene.empty() ? std::string("the built-in scene") : request.scene) +
                    ": not enough memory to read the scene",
                kFailureStatus);
  }
  for (const std::string &warning : session->warnings())
    std::fprintf(stderr, "horizel: %s\n", warning.c_str());
  return 0;
}

// What the frames of a render came to, for the summary.
struct RenderedFrames {
  int64_t rendered = 0, skipped = 0;
  double seconds = 0;
  uint64_t rays = 0;
  std::string firstOutput, lastOutput;
};

// Renders and writes every picture of the plan that is not left as it is; 0, or the exit
// status after saying why a picture could not be written.
int renderFrames(const RenderPlan &plan, RenderSession &session, bool quiet, RenderPhases &phases,
                 RenderedFrames &done) {
  // The frames to render, for "frame I of N" and the estimate of the time left.
  int64_t toRender = 0;
  for (int64_t i = 0; i < plan.frameCount(); ++i) toRender += !plan.skips(plan.frameAt(i).output);
  const bool range = !plan.request().frames.empty();
  ProgressLine bar(!quiet && ::isatty(STDERR_FILENO));
  for (int64_t i = 0; i < plan.frameCount(); ++i) {
    const PlannedFrame f = plan.frameAt(i);
    if (plan.skips(f.output)) {
      ++done.skipped;
      continue;
    }
    const std::string label = progressLabel(range, f.frame, done.rendered + 1, toRender);
    const auto frameStart = std::chrono::steady_clock::now();
    const double before = double(done.rendered);
    Picture picture = session.render(
        f.frame, f.time, [&](double d) { bar.update(label, d, (before + d) / double(toRender)); },
        plan.region());
    const auto frameEnd = std::chrono::steady_clock::now();
    phases.addFrame(session.lastStats(),
                    std::chrono::duration<double>(frameEnd - frameStart).count());
    // A broken render (NaN or infinite values) is never written nor reported as done.
    if (const uint64_t broken = countNonFinite(picture)) {
      bar.finish();
      return fail(f.output + ": " + (range ? "frame " + std::to_string(f.frame) + ": " : "") +
                      "the rendered picture holds " + std::to_string(broken) + " value" +
                      (broken == 1 ? " that is" : "s that are") +
                      " not finite numbers (NaN or infinite); it is not written",
                  kFailureStatus);
    }
    try {
      writePicture(picture, f.output);
      phases.output +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - frameEnd).count();
    } catch (const std::exception &e) {
      bar.finish();
      return fail(e.what(), kFailureStatus);
    }
    if (done.firstOutput.empty()) done.firstOutput = f.output;
    done.lastOutput = f.output;
    ++done.rendered;
    done.seconds += session.lastStats().seconds;
    done.rays += session.lastStats().rays;
  }
  bar.finish();
  return 0;
}

// The closing line: resolution, piece, samples, frames, time, rays per second, pictures.
void printSummary(const RenderPlan &plan, const RenderSettings &render,
                  const RenderedFrames &done) {
  if (done.rendered == 0) {
    std::printf("horizel: every picture exists already; nothing rendered\n");
    return;
  }
  const std::optional<PixelRect> &region = plan.region();
  std::string piece = region ? " (pixels " + describePixels(*region) + ")" : "";
  std::string skips = done.skipped ? ", " + std::to_string(done.skipped) + " skipped" : "";
  // Several pictures: the name they were given (with its '#'s) and the first and last.
  std::string written = done.firstOutput;
  if (done.rendered > 1) {
    written = done.firstOutput + " to " + done.lastOutput;
    if (plan.request().output.find('#') != std::string::npos)
      written = plan.request().output + ": " + written;
  }
  std::printf("%dx%d%s, %d sample%s, %lld frame%s%s in %.2f s, %.2f M rays/s -> %s\n", render.width,
              render.height, piece.c_str(), render.samples, render.samples == 1 ? "" : "s",
              static_cast<long long>(done.rendered), done.rendered == 1 ? "" : "s", skips.c_str(),
              done.seconds, done.seconds > 0 ? double(done.rays) / done.seconds / 1e6 : 0.0,
              written.c_str());
}

// What --check found the render would do, on one line.
void printCheck(const RenderPlan &plan, const RenderSettings &render) {
  const std::optional<PixelRect> &region = plan.region();
  const std::string piece = region ? " (pixels " + describePixels(*region) + ")" : "";
  const int64_t frames = plan.frameCount();
  std::string outputs = plan.frameAt(0).output;
  if (frames > 1) outputs += " to " + plan.frameAt(frames - 1).output;
  std::printf("checked: %dx%d%s, %d sample%s, %lld frame%s -> %s; nothing rendered\n", render.width,
              render.height, piece.c_str(), render.samples, render.samples == 1 ? "" : "s",
              static_cast<long long>(frames), frames == 1 ? "" : "s", outputs.c_str());
}

int runRender(const RenderArgs &args) {
  // 1. What to render and where, checked before any work.
  std::optional<RenderPlan> plan;
  try {
    plan.emplace(args.request);
  } catch (const RenderPlanError &e) {
    return fail(e.what());
  }
  // 2. The scene and its volumetrics, and what the plan needs of them: the files no output
  // may be, even one --skip-existing leaves.
  RenderPhases phases;
  phases.startup = secondsSinceProcessStart();
  const auto loadStart = std::chrono::steady_clock::now();
  std::unique_ptr<RenderSession> session;
  if (int status = loadSession(args.request, session)) return status;
  phases.sceneLoad =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
  try {
    plan->applyTo(*session);
  } catch (const RenderPlanError &e) {
    return fail(e.what());
  }
  if (plan->everyPictureExists()) {
    if (!args.quiet) std::printf("horizel: every picture exists already; nothing rendered\n");
    return 0;
  }
  if (args.checkOnly) {
    if (!args.quiet) printCheck(*plan, session->scene().render);
    return 0;
  }

  // 3. The frames.
  RenderedFrames done;
  if (int status = renderFrames(*plan, *session, args.quiet, phases, done)) return status;

  // 4. The scene as saved, only once every picture is written.
  if (!args.request.saveScene.empty()) {
    try {
      writeFileAtomically(args.request.saveScene, session->savedSceneText(args.request.saveScene));
    } catch (const std::exception &e) {
      return fail(e.what(), kFailureStatus);
    }
  }
  if (!args.quiet) printSummary(*plan, session->scene().render, done);
  if (args.stats) phases.print(stdout);
  return 0;
}

}  // namespace

void registerRenderCommand(CLI::App &app, CommandRunner &run) {
  auto args = std::make_shared<RenderArgs>();
  auto *cmd =
      app.add_subcommand("render", "Render a scene file (or the built-in scene) to a picture");
  // Each option's value is named for a reader (option_text) and its limits are said in words,
  // rather than as the parser would print its checks.
  cmd->add_option("scene", args->request.scene,
                  "Scene file (JSON), '-' for standard input; without one, the built-in scene")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_option("-o,--output", args->request.output,
                  "Picture file: .png, .exr or .pfm (default render.png)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  using namespace host::limits;
  // The same limits as a scene file's "render" settings.
  auto range = [](int low, int high) {
    return std::to_string(low) + " to " + std::to_string(high);
  };
  cmd->add_option("--width", args->request.width,
                  "Picture width in pixels, " + range(kMinPictureSide, kMaxPictureSide))
      ->option_text("PIXELS")
      ->check(wholeNumberIn(kMinPictureSide, kMaxPictureSide));
  cmd->add_option("--height", args->request.height,
                  "Picture height in pixels, " + range(kMinPictureSide, kMaxPictureSide))
      ->option_text("PIXELS")
      ->check(wholeNumberIn(kMinPictureSide, kMaxPictureSide));
  cmd->add_option("--samples", args->request.samples,
                  "Anti-aliasing samples per pixel, " + range(kMinSamples, kMaxSamples))
      ->option_text("N")
      ->check(wholeNumberIn(kMinSamples, kMaxSamples));
  cmd->add_option("--threads", args->request.threads,
                  "Render threads, " + range(kMinThreads, kMaxThreads) + " (0: every core)")
      ->option_text("N")
      ->check(wholeNumberIn(kMinThreads, kMaxThreads));
  auto *time = cmd->add_option("--time", args->request.time,
                               "Time to render, in seconds (not with --frames)")
                   ->option_text("SECONDS")
                   ->check(finiteNumber());
  auto *frames = cmd->add_option("--frames", args->request.frames,
                                 "Frames A to B (every STEP-th), written to numbered files: '#'s "
                                 "in the name stand for the number (not with --time)")
                     ->option_text("A-B[:STEP]")
                     ->check(nonEmptyValue());
  auto *tile = cmd->add_option("--tile", args->request.tile,
                               "Render only piece I of N of the frame (from 1), to an .exr (not "
                               "with --pixel-bounds)")
                   ->option_text("I/N")
                   ->check(nonEmptyValue());
  auto *bounds = cmd->add_option("--pixel-bounds", args->request.pixelBounds,
                                 "Render only those pixels (X1, Y1 excluded), to an .exr (not "
                                 "with --tile)")
                     ->option_text("X0 X1 Y0 Y1")
                     ->expected(4)
                     ->check(nonEmptyValue());
  cmd->add_flag("--skip-existing", args->request.skipExisting,
                "Leave pictures that exist already, render the others");
  cmd->add_option(
         "--module", args->request.module,
         "Plug-in module file (default: horizel.p beside the program, or in ../lib/horizel/)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_option("--save-scene", args->request.saveScene,
                  "Also write the scene with each volumetric's saved data")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_flag("--alpha", args->request.alpha,
                "Coverage (alpha) in the picture (.png or .exr), the backdrop left transparent");
  cmd->add_option("--passes", args->request.passes,
                  "Render passes written as layers beside the colour, to an .exr: any of " +
                      renderPassNames() + ", separated by commas")
      ->option_text("NAME,...")
      ->check(nonEmptyValue());
  cmd->add_flag("--check", args->checkOnly,
                "Check the options, the outputs' places, the scene and the plug-in, then exit "
                "without rendering");
  cmd->add_flag("-q,--quiet", args->quiet, "No progress bar and no summary");
  cmd->add_flag("--stats", args->stats, "Print the time of each phase and the rays traced by kind");
  // Options that cannot go together, said in words rather than as the parser's "excludes".
  cmd->callback([&run, args, time, frames, tile, bounds] {
    std::string clash;
    if (time->count() && frames->count())
      clash =
          "--time and --frames cannot go together: --time renders one time, "
          "--frames a range of frames";
    else if (tile->count() && bounds->count())
      clash =
          "--tile and --pixel-bounds cannot go together: each says which pixels to "
          "render";
    if (!clash.empty())
      run = [clash] { return fail(clash); };
    else
      run = [args] { return runRender(*args); };
  });
}

}  // namespace horizel::app
