// `horizel render`: renders a scene file (or the built-in scene) to a picture, or a range
// of frames to numbered pictures.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "commands.h"
#include "host/host.h"
#include "host/loader/module_loader.h"
#include "host/output/image_output.h"
#include "host/output/temporary_file.h"
#include "host/render/render_session.h"
#include "host/scene/default_scene.h"
#include "host/scene/scene_limits.h"
#include "host/scene_file/input_files.h"
#include "host/scene_file/scene_loader.h"

namespace horizel::app {

namespace {

using namespace horizel::host;

struct RenderArgs {
  std::string scene, output = "render.png", module, saveScene, frames;
  std::optional<int> width, height, samples, threads;
  std::optional<double> time;
  bool quiet = false, alpha = false;
};

int fail(const std::string &message, int status = kUsageStatus) {
  std::fprintf(stderr, "horizel: %s\n", message.c_str());
  return status;
}

// "A-B" or "A": whole frame numbers, read wide so that no range can wrap around.
bool parseFrames(const std::string &text, long long &first, long long &last) {
  auto dash = text.find('-', 1);
  try {
    size_t used = 0;
    if (dash == std::string::npos) {
      first = last = std::stoll(text, &used);
      return used == text.size();
    }
    first = std::stoll(text.substr(0, dash), &used);
    if (used != dash) return false;
    std::string rest = text.substr(dash + 1);
    last = std::stoll(rest, &used);
    return used == rest.size() && last >= first;
  } catch (const std::exception &) {
    return false;
  }
}

// Why a frame range cannot be rendered, or empty.
std::string frameRangeProblem(const std::string &text, long long first, long long last) {
  constexpr long long lowest = std::numeric_limits<int>::min();
  constexpr long long highest = std::numeric_limits<int>::max();
  if (first < lowest || last > highest)
    return "--frames " + text + ": frame numbers run from " + std::to_string(lowest) + " to " +
           std::to_string(highest);
  if (last - first + 1 > limits::kMaxFramesPerRange)
    return "--frames " + text + ": " + std::to_string(last - first + 1) +
           " frames, more than the " + std::to_string(limits::kMaxFramesPerRange) +
           " one range may hold";
  return {};
}

class ProgressBar {
 public:
  explicit ProgressBar(bool show) : show_(show) {}
  void update(double fraction, const std::string &label) {
    if (!show_) return;
    int width = 40, filled = int(fraction * width + 0.5);
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", label.c_str(), std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), int(fraction * 100 + 0.5));
    std::fflush(stderr);
  }
  void finish() {
    if (show_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  bool show_;
};

// Writes `text` to a temporary file beside `path` and renames it into place; on any failure
// (or an interrupt) nothing is left behind and the reason is thrown.
void writeTextAtomically(const std::string &path, const std::string &text) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(path + ": is a directory");
  TemporaryFile temp(path);
  {
    std::ofstream out(temp.path(), std::ios::binary);
    if (!out) throw std::runtime_error(path + ": cannot write (" + std::strerror(errno) + ")");
    out << text;
    out.close();
    if (!out) throw std::runtime_error(path + ": cannot write");
  }
  try {
    temp.commit();
  } catch (const std::runtime_error &e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

int runRender(const RenderArgs &args) {
  // 1. The options that need no scene, and the output's folder, before any work.
  try {
    checkOutputPath(args.output);
  } catch (const OutputPathError &e) {
    return fail(e.what());
  }
  long long first = 0, last = 0;
  bool range = !args.frames.empty();
  if (range && !parseFrames(args.frames, first, last))
    return fail("--frames expects A-B with A <= B, got \"" + args.frames + "\"");
  if (std::string why = range ? frameRangeProblem(args.frames, first, last) : ""; !why.empty())
    return fail(why);

  // 2. The scene and its volumetrics.
  std::unique_ptr<RenderSession> session;
  try {
    if (!args.scene.empty())
      if (std::string why = fileKindProblem(args.scene); !why.empty())
        return fail(args.scene + ": cannot read the scene file: " + why);
    SceneSource source = args.scene.empty()
                             ? SceneSource::fromText(defaultSceneText(), "<built-in scene>", ".")
                             : SceneSource::fromFile(args.scene);
    session = std::make_unique<RenderSession>(
        std::move(source), args.module.empty() ? defaultModulePath() : args.module);
  } catch (const SceneFileError &e) {
    return fail(e.what());
  } catch (const ModuleError &e) {
    return fail(e.what());
  } catch (const std::bad_alloc &) {
    return fail((args.scene.empty() ? std::string("the built-in scene") : args.scene) +
                ": not enough memory to read the scene");
  }
  for (const std::string &warning : session->warnings())
    std::fprintf(stderr, "horizel: %s\n", warning.c_str());
  Scene &scene = session->scene();
  if (args.width) scene.render.width = *args.width;
  if (args.height) scene.render.height = *args.height;
  if (args.samples) scene.render.samples = *args.samples;
  if (args.threads) scene.render.threads = *args.threads;
  if (args.time) scene.render.time = *args.time;
  if (args.alpha) scene.render.alpha = true;
  if (scene.render.alpha) {
    // The scene may ask for alpha: the output must hold it, known before rendering.
    try {
      checkOutputPath(args.output, true);
    } catch (const OutputPathError &e) {
      return fail(e.what());
    }
  }

  // 3. The frames.
  ProgressBar bar(!args.quiet && ::isatty(STDERR_FILENO));
  double seconds = 0;
  uint64_t rays = 0;
  for (long long f = first; f <= last; ++f) {
    double time = range ? double(f) / scene.render.fps : scene.render.time;
    int frame = range ? int(f) : int(std::lround(time * scene.render.fps));
    std::string label = range ? "frame " + std::to_string(f) : "rendering";
    Picture picture = session->render(frame, time, [&](double d) { bar.update(d, label); });
    std::string path = range ? numberedPath(args.output, frame) : args.output;
    try {
      writePicture(picture, path);
    } catch (const std::exception &e) {
      bar.finish();
      return fail(e.what(), kFailureStatus);
    }
    seconds += session->lastStats().seconds;
    rays += session->lastStats().rays;
  }
  bar.finish();

  // 4. The scene as saved, only once every picture is written.
  if (!args.saveScene.empty()) {
    try {
      writeTextAtomically(args.saveScene, session->savedScene(args.saveScene).dump(2) + "\n");
    } catch (const std::exception &e) {
      return fail(e.what(), kFailureStatus);
    }
  }
  if (!args.quiet) {
    long long count = last - first + 1;
    std::printf("%dx%d, %d sample%s, %lld frame%s in %.2f s, %.2f M rays/s -> %s\n",
                scene.render.width, scene.render.height, scene.render.samples,
                scene.render.samples == 1 ? "" : "s", count, count == 1 ? "" : "s", seconds,
                seconds > 0 ? double(rays) / seconds / 1e6 : 0.0,
                range ? numberedPath(args.output, int(first)).c_str() : args.output.c_str());
  }
  return 0;
}

// A number of seconds must be finite: "nan" or "inf" would render a frame of no time.
CLI::Validator finiteNumber() {
  return CLI::Validator(
      [](std::string &text) -> std::string {
        char *end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end) return {};  // not a number: the conversion says so
        return std::isfinite(value) ? "" : "expected a finite number, got " + text;
      },
      "FINITE");
}

}  // namespace

void registerRenderCommand(CLI::App &app, CommandRunner &run) {
  auto args = std::make_shared<RenderArgs>();
  auto *cmd =
      app.add_subcommand("render", "render a scene file (or the built-in scene) to a picture");
  cmd->add_option("scene", args->scene, "scene file (JSON); without one, the built-in scene");
  cmd->add_option("-o,--output", args->output,
                  "picture file: .png, .exr or .pfm (default render.png)");
  using namespace host::limits;
  // The same limits as a scene file's "render" settings.
  cmd->add_option("--width", args->width, "picture width in pixels")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinPictureSide, kMaxPictureSide));
  cmd->add_option("--height", args->height, "picture height in pixels")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinPictureSide, kMaxPictureSide));
  cmd->add_option("--samples", args->samples, "anti-aliasing samples per pixel")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinSamples, kMaxSamples));
  cmd->add_option("--threads", args->threads, "render threads (0: all cores)")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinThreads, kMaxThreads));
  auto *time = cmd->add_option("--time", args->time, "time to render, in seconds")
                   ->check(CLI::Number)
                   ->check(finiteNumber());
  auto *frames =
      cmd->add_option("--frames", args->frames, "frame range A-B, written to numbered files");
  time->excludes(frames);
  cmd->add_option("--module", args->module,
                  "plug-in module file (default: horizel.p beside the program)");
  cmd->add_option("--save-scene", args->saveScene,
                  "also write the scene with each volumetric's saved data");
  cmd->add_flag("--alpha", args->alpha,
                "coverage in the picture (.png or .exr), the backdrop left transparent");
  cmd->add_flag("-q,--quiet", args->quiet, "no progress bar and no summary");
  cmd->callback([&run, args] { run = [args] { return runRender(*args); }; });
}

}  // namespace horizel::app
