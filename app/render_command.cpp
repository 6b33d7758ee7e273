// `horizel render`: renders a scene file (or the built-in scene) to a picture, or a range
// of frames to numbered pictures.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "commands.h"
#include "render_stats.h"
#include "host/host.h"
#include "host/loader/module_loader.h"
#include "host/output/image_output.h"
#include "host/render/render_session.h"
#include "host/scene/default_scene.h"
#include "host/scene_file/scene_loader.h"

namespace horizel::app {

namespace {

using namespace horizel::host;

struct RenderArgs {
  std::string scene, output = "render.png", module, saveScene, frames;
  std::optional<int> width, height, samples, threads;
  std::optional<double> time;
  bool quiet = false, stats = false;
};

int fail(const std::string &message) {
  std::fprintf(stderr, "horizel: %s\n", message.c_str());
  return 2;
}

bool parseFrames(const std::string &text, int &first, int &last) {
  auto dash = text.find('-', 1);
  try {
    size_t used = 0;
    if (dash == std::string::npos) {
      first = last = std::stoi(text, &used);
      return used == text.size();
    }
    first = std::stoi(text.substr(0, dash), &used);
    if (used != dash) return false;
    std::string rest = text.substr(dash + 1);
    last = std::stoi(rest, &used);
    return used == rest.size() && last >= first;
  } catch (const std::exception &) {
    return false;
  }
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

void writeTextAtomically(const std::string &path, const std::string &text) {
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary);
    out << text;
    if (!out) {
      std::filesystem::remove(temp);
      throw std::runtime_error(path + ": cannot write");
    }
  }
  std::filesystem::rename(temp, path);
}

int runRender(const RenderArgs &args) {
  // 1. The scene and its volumetrics.
  RenderPhases phases;
  phases.startup = secondsSinceProcessStart();
  const auto loadStart = std::chrono::steady_clock::now();
  std::unique_ptr<RenderSession> session;
  try {
    SceneSource source = args.scene.empty()
                             ? SceneSource::fromText(defaultSceneText(), "<built-in scene>", ".")
                             : SceneSource::fromFile(args.scene);
    session = std::make_unique<RenderSession>(
        std::move(source), args.module.empty() ? defaultModulePath() : args.module);
  } catch (const SceneFileError &e) {
    return fail(e.what());
  } catch (const ModuleError &e) {
    return fail(e.what());
  }
  phases.sceneLoad =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
  Scene &scene = session->scene();
  if (args.width) scene.render.width = *args.width;
  if (args.height) scene.render.height = *args.height;
  if (args.samples) scene.render.samples = *args.samples;
  if (args.threads) scene.render.threads = *args.threads;
  if (args.time) scene.render.time = *args.time;
  if (scene.render.width <= 0 || scene.render.height <= 0 || scene.render.samples <= 0 ||
      scene.render.threads < 0)
    return fail("width, height and samples must be positive, threads not negative");
  try {
    checkOutputPath(args.output);
  } catch (const OutputPathError &e) {
    return fail(e.what());
  }
  int first = 0, last = 0;
  bool range = !args.frames.empty();
  if (range && !parseFrames(args.frames, first, last))
    return fail("--frames expects A-B with A <= B, got \"" + args.frames + "\"");
  if (!args.saveScene.empty())
    writeTextAtomically(args.saveScene, session->savedScene().dump(2) + "\n");

  // 2. The frames.
  ProgressBar bar(!args.quiet && ::isatty(STDERR_FILENO));
  double seconds = 0;
  uint64_t rays = 0;
  for (int f = first; f <= last; ++f) {
    double time = range ? f / scene.render.fps : scene.render.time;
    int frame = range ? f : int(std::lround(time * scene.render.fps));
    std::string label = range ? "frame " + std::to_string(f) : "rendering";
    const auto frameStart = std::chrono::steady_clock::now();
    Picture picture = session->render(frame, time, [&](double d) { bar.update(d, label); });
    const auto frameEnd = std::chrono::steady_clock::now();
    phases.addFrame(session->lastStats(),
                    std::chrono::duration<double>(frameEnd - frameStart).count());
    try {
      writePicture(picture, range ? numberedPath(args.output, f) : args.output);
      phases.output +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - frameEnd).count();
    } catch (const std::runtime_error &e) {
      bar.finish();
      std::fprintf(stderr, "horizel: %s\n", e.what());
      return 1;
    }
    seconds += session->lastStats().seconds;
    rays += session->lastStats().rays;
  }
  bar.finish();
  if (!args.quiet) {
    int count = last - first + 1;
    std::printf("%dx%d, %d sample%s, %d frame%s in %.2f s, %.2f M rays/s -> %s\n",
                scene.render.width, scene.render.height, scene.render.samples,
                scene.render.samples == 1 ? "" : "s", count, count == 1 ? "" : "s", seconds,
                seconds > 0 ? double(rays) / seconds / 1e6 : 0.0,
                range ? numberedPath(args.output, first).c_str() : args.output.c_str());
  }
  if (args.stats) phases.print(stdout);
  return 0;
}

}  // namespace

void registerRenderCommand(CLI::App &app, CommandRunner &run) {
  auto args = std::make_shared<RenderArgs>();
  auto *cmd =
      app.add_subcommand("render", "render a scene file (or the built-in scene) to a picture");
  cmd->add_option("scene", args->scene, "scene file (JSON); without one, the built-in scene");
  cmd->add_option("-o,--output", args->output,
                  "picture file: .png, .exr or .pfm (default render.png)");
  cmd->add_option("--width", args->width, "picture width in pixels");
  cmd->add_option("--height", args->height, "picture height in pixels");
  cmd->add_option("--samples", args->samples, "anti-aliasing samples per pixel");
  cmd->add_option("--threads", args->threads, "render threads (0: all cores)");
  auto *time = cmd->add_option("--time", args->time, "time to render, in seconds");
  auto *frames =
      cmd->add_option("--frames", args->frames, "frame range A-B, written to numbered files");
  time->excludes(frames);
  cmd->add_option("--module", args->module,
                  "plug-in module file (default: horizel.p beside the program)");
  cmd->add_option("--save-scene", args->saveScene,
                  "also write the scene with each volumetric's saved data");
  cmd->add_flag("-q,--quiet", args->quiet, "no progress bar and no summary");
  cmd->add_flag("--stats", args->stats,
                "print the time of each phase and the rays traced by kind");
  cmd->callback([&run, args] { run = [args] { return runRender(*args); }; });
}

}  // namespace horizel::app
