// `horizel render`: renders a scene file (or the built-in scene) to a picture, or a range
// of frames to numbered pictures.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "host/files/input_files.h"
#include "host/host.h"
#include "host/loader/module_loader.h"
#include "host/output/file_clashes.h"
#include "host/output/image_output.h"
#include "host/output/temporary_file.h"
#include "host/render/frame_pieces.h"
#include "host/render/frame_range.h"
#include "host/render/render_session.h"
#include "host/scene/default_scene.h"
#include "host/film/film_outputs.h"
#include "host/scene/scene_limits.h"
#include "host/scene_file/scene_loader.h"
#include "host/textures/images.h"
#include "render_stats.h"

namespace horizel::app {

namespace {

using namespace horizel::host;

struct RenderArgs {
  std::string scene, output = "render.png", module, saveScene, frames, tile, passes;
  std::optional<int> width, height, samples, threads;
  std::optional<double> time;
  std::vector<int> pixelBounds;  // x0 x1 y0 y1
  bool quiet = false, alpha = false, skipExisting = false, stats = false;
};

int fail(const std::string &message, int status = kUsageStatus) {
  std::fprintf(stderr, "horizel: %s\n", message.c_str());
  return status;
}

// "I/N": piece I of N, 1 <= I <= N.
bool parseTile(const std::string &text, int &index, int &count) {
  const char *p = text.data(), *end = p + text.size();
  auto [slash, e1] = std::from_chars(p, end, index);
  if (e1 != std::errc() || slash == end || *slash != '/') return false;
  auto [last, e2] = std::from_chars(slash + 1, end, count);
  return e2 == std::errc() && last == end && index >= 1 && index <= count;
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

// Writes `text` to a new temporary file beside `path` and renames it into place; on any
// failure (or an interrupt) nothing is left behind and the reason is thrown.
void writeTextAtomically(const std::string &path, const std::string &text) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(path + ": is a directory");
  try {
    TemporaryFile temp(path);
    for (size_t done = 0; done < text.size();) {
      const ssize_t wrote = ::write(temp.descriptor(), text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) throw std::runtime_error(std::strerror(wrote < 0 ? errno : EIO));
      done += size_t(wrote);
    }
    temp.commit();
  } catch (const std::runtime_error &e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

// A picture that exists at `path` (after links) as a regular file: the finished picture of an
// earlier render, as pictures are moved into place complete.
bool isFinishedPicture(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files the scene reads: the scene file, the module, images, meshes, the backdrop plate
// and the environment panorama. An output may be none of them.
void addSceneInputs(FileClashes &clashes, RenderSession &session, const RenderArgs &args,
                    const std::string &modulePath) {
  if (!args.scene.empty()) clashes.addInput(args.scene, "the scene file " + args.scene);
  if (!session.volumetrics().empty()) clashes.addInput(modulePath, "the module file " + modulePath);
  const ImageStore &images = session.host().part<ImageStore>();
  for (const Image *image = images.first(); image; image = images.next(image))
    if (!image->file().empty())
      clashes.addInput(image->file(), "the image file " + image->file() + " the scene reads");
  for (const Object &object : session.scene().objects)
    if (!object.meshFile.empty())
      clashes.addInput(object.meshFile, "the OBJ file " + object.meshFile + " the scene reads");
  // Files named in the scene file's own objects: the backdrop plate and the panorama.
  const nlohmann::json &json = session.source().json();
  auto named = [&](const char *object, const char *key, const std::string &what) {
    if (!json.is_object() || !json.contains(object) || !json[object].is_object() ||
        !json[object].contains(key) || !json[object][key].is_string())
      return;
    std::filesystem::path file(json[object][key].get<std::string>());
    if (file.is_relative()) file = std::filesystem::path(session.source().baseDir()) / file;
    clashes.addInput(file.string(), what + " " + file.string() + " the scene reads");
  };
  named("backdrop", "image", "the backdrop image");
  named("environment", "file", "the environment panorama");
}

int runRender(const RenderArgs &args) {
  // 1. What to render and where, checked before any work.
  try {
    checkOutputPath(args.output);
    if (!args.saveScene.empty()) checkOutputPlace(args.saveScene);
  } catch (const OutputPathError &e) {
    return fail(e.what());
  }
  FrameRange frames;
  const bool range = !args.frames.empty();
  if (range) {
    std::optional<FrameRange> parsed = parseFrameRange(args.frames);
    if (!parsed)
      return fail(
          "--frames expects A, A-B or A-B:STEP with A <= B and STEP >= 1 (32-bit frame "
          "numbers), got \"" +
          args.frames + "\"");
    frames = *parsed;
    if (frames.count() > limits::kMaxFramesPerRange)
      return fail("--frames " + args.frames + ": " + std::to_string(frames.count()) +
                  " frames, more than the " + std::to_string(limits::kMaxFramesPerRange) +
                  " one range may hold");
  }
  std::optional<unsigned> passes;
  if (!args.passes.empty()) {
    try {
      passes = parseRenderPassList(args.passes);
    } catch (const std::invalid_argument &e) {
      return fail("--passes " + args.passes + ": " + e.what());
    }
  }
  int tileIndex = 0, tileCount = 0;
  if (!args.tile.empty() && !parseTile(args.tile, tileIndex, tileCount))
    return fail("--tile expects I/N with 1 <= I <= N, got \"" + args.tile + "\"");
  const bool numbered = range || hasFrameNumberPattern(args.output);
  auto outputOf = [&](int frame) {
    return numbered ? numberedPath(args.output, frame) : args.output;
  };
  // Each numbered picture's place, as the name's was checked: a folder or a device there is
  // neither a finished picture to skip nor a place to write one.
  auto checkPlaceOf = [&](const std::string &output) -> std::string {
    try {
      checkOutputPath(output);
    } catch (const OutputPathError &e) {
      return std::string(e.what()) +
             (args.skipExisting ? " (--skip-existing takes only a regular file for a finished "
                                  "picture)"
                                : "");
    }
    return {};
  };
  if (range)
    for (int64_t i = 0; i < frames.count(); ++i)
      if (std::string why = checkPlaceOf(outputOf(frames.at(i))); !why.empty()) return fail(why);
  if (args.skipExisting && (range || !numbered)) {
    int64_t i = 0, count = range ? frames.count() : 1;
    while (i < count && isFinishedPicture(outputOf(frames.at(i)))) ++i;
    if (i == count) {
      if (!args.quiet) std::printf("every picture exists already; nothing rendered\n");
      return 0;
    }
  }

  // 2. The scene and its volumetrics.
  RenderPhases phases;
  phases.startup = secondsSinceProcessStart();
  const auto loadStart = std::chrono::steady_clock::now();
  std::unique_ptr<RenderSession> session;
  const std::string modulePath = args.module.empty() ? defaultModulePath() : args.module;
  try {
    if (!args.scene.empty())
      if (std::string why = fileKindProblem(args.scene); !why.empty())
        return fail(args.scene + ": cannot read the scene file: " + why);
    SceneSource source = args.scene.empty()
                             ? SceneSource::fromText(defaultSceneText(), "<built-in scene>", ".")
                             : SceneSource::fromFile(args.scene);
    session = std::make_unique<RenderSession>(std::move(source), modulePath);
  } catch (const SceneFileError &e) {
    return fail(e.what());
  } catch (const ModuleError &e) {
    return fail(moduleFailure(e.path(), e.what()));
  } catch (const std::bad_alloc &) {
    return fail((args.scene.empty() ? std::string("the built-in scene") : args.scene) +
                ": not enough memory to read the scene");
  }
  phases.sceneLoad =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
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

  if (passes) scene.render.passes = *passes;
  if (scene.render.passes && !pictureFormatHoldsPieces(args.output))
    return fail(args.output + ": render passes are written as layers of an .exr; " +
                (passes ? std::string("--passes") : std::string("the scene's render.passes")) +
                " needs an .exr output");

  // A piece of the frame: the I-th of N, or given pixels.
  std::optional<PixelRect> region;
  if (!args.tile.empty()) {
    try {
      region = framePiece(tileIndex - 1, tileCount, scene.render.width, scene.render.height);
    } catch (const std::invalid_argument &e) {
      return fail(std::string("--tile ") + args.tile + ": " + e.what());
    }
  } else if (!args.pixelBounds.empty()) {
    const std::vector<int> &b = args.pixelBounds;
    region = PixelRect{b[0], b[2], b[1], b[3]};
    if (region->empty() || region->x0 < 0 || region->y0 < 0 || region->x1 > scene.render.width ||
        region->y1 > scene.render.height)
      return fail("--pixel-bounds " + describePixels(*region) + " is not a rectangle inside the " +
                  std::to_string(scene.render.width) + "x" + std::to_string(scene.render.height) +
                  " frame (X0 < X1 <= width, Y0 < Y1 <= height)");
  }
  if (region && *region == PixelRect{0, 0, scene.render.width, scene.render.height}) region.reset();
  if (region && !pictureFormatHoldsPieces(args.output))
    return fail(args.output + ": a piece of a frame is written as .exr, which keeps its place");

  // One time: its frame number names the picture and goes into pieces, so it must be one.
  int singleFrame = 0;
  if (!range) {
    const std::optional<int> frame = frameAtTime(scene.render.time, scene.render.fps);
    if (!frame) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the time %g s at %g frames per second is frame %.17g, beyond the 32-bit "
                    "frame numbers",
                    scene.render.time, scene.render.fps,
                    std::round(scene.render.time * scene.render.fps));
      if (args.time) return fail(std::string("--time: ") + text);
      return fail(session->source().locate("render.time", text).what());
    }
    singleFrame = *frame;
    if (numbered)
      if (std::string why = checkPlaceOf(outputOf(singleFrame)); !why.empty()) return fail(why);
  }

  // No output may be an input, or another output: checked before any work.
  try {
    FileClashes clashes;
    addSceneInputs(clashes, *session, args, modulePath);
    for (int64_t i = 0, count = range ? frames.count() : 1; i < count; ++i) {
      const int f = range ? frames.at(i) : singleFrame;
      const std::string output = outputOf(f);
      if (args.skipExisting && isFinishedPicture(output)) continue;
      clashes.addOutput(output,
                        numbered ? "the picture of frame " + std::to_string(f) + " (" + output + ")"
                                 : "the picture " + output);
    }
    if (!args.saveScene.empty())
      clashes.addOutput(args.saveScene, "the --save-scene file " + args.saveScene);
  } catch (const FileClashError &e) {
    return fail(e.what());
  }

  // 3. The frames.
  ProgressBar bar(!args.quiet && ::isatty(STDERR_FILENO));
  double seconds = 0;
  uint64_t rays = 0;
  int64_t rendered = 0, skipped = 0;
  std::string firstOutput, lastOutput;
  for (int64_t i = 0, count = range ? frames.count() : 1; i < count; ++i) {
    const int f = frames.at(i);
    double time = range ? double(f) / scene.render.fps : scene.render.time;
    int frame = range ? f : singleFrame;
    const std::string output = outputOf(frame);
    if (args.skipExisting && isFinishedPicture(output)) {
      ++skipped;
      continue;
    }
    std::string label = range ? "frame " + std::to_string(f) : "rendering";
    const auto frameStart = std::chrono::steady_clock::now();
    Picture picture = session->render(
        frame, time, [&](double d) { bar.update(d, label); }, region);
    const auto frameEnd = std::chrono::steady_clock::now();
    phases.addFrame(session->lastStats(),
                    std::chrono::duration<double>(frameEnd - frameStart).count());
    try {
      writePicture(picture, output);
      phases.output +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - frameEnd).count();
    } catch (const std::exception &e) {
      bar.finish();
      return fail(e.what(), kFailureStatus);
    }
    if (firstOutput.empty()) firstOutput = output;
    lastOutput = output;
    ++rendered;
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
  if (!args.quiet && rendered == 0) {
    std::printf("every picture exists already; nothing rendered\n");
  } else if (!args.quiet) {
    std::string piece = region ? " (pixels " + describePixels(*region) + ")" : "";
    std::string skips = skipped ? ", " + std::to_string(skipped) + " skipped" : "";
    // Several pictures: the name they were given (with its '#'s) and the first and last.
    std::string written = firstOutput;
    if (rendered > 1) {
      written = firstOutput + " to " + lastOutput;
      if (args.output.find('#') != std::string::npos) written = args.output + ": " + written;
    }
    std::printf("%dx%d%s, %d sample%s, %lld frame%s%s in %.2f s, %.2f M rays/s -> %s\n",
                scene.render.width, scene.render.height, piece.c_str(), scene.render.samples,
                scene.render.samples == 1 ? "" : "s", static_cast<long long>(rendered),
                rendered == 1 ? "" : "s", skips.c_str(), seconds,
                seconds > 0 ? double(rays) / seconds / 1e6 : 0.0, written.c_str());
  }
  if (args.stats) phases.print(stdout);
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
      app.add_subcommand("render", "Render a scene file (or the built-in scene) to a picture");
  // Each option's value is named for a reader (option_text) and its limits are said in words,
  // rather than as the parser would print its checks.
  cmd->add_option("scene", args->scene, "Scene file (JSON); without one, the built-in scene")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_option("-o,--output", args->output,
                  "Picture file: .png, .exr or .pfm (default render.png)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  using namespace host::limits;
  // The same limits as a scene file's "render" settings.
  auto range = [](int low, int high) {
    return std::to_string(low) + " to " + std::to_string(high);
  };
  cmd->add_option("--width", args->width,
                  "Picture width in pixels, " + range(kMinPictureSide, kMaxPictureSide))
      ->option_text("PIXELS")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinPictureSide, kMaxPictureSide));
  cmd->add_option("--height", args->height,
                  "Picture height in pixels, " + range(kMinPictureSide, kMaxPictureSide))
      ->option_text("PIXELS")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinPictureSide, kMaxPictureSide));
  cmd->add_option("--samples", args->samples,
                  "Anti-aliasing samples per pixel, " + range(kMinSamples, kMaxSamples))
      ->option_text("N")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinSamples, kMaxSamples));
  cmd->add_option("--threads", args->threads,
                  "Render threads, " + range(kMinThreads, kMaxThreads) + " (0: every core)")
      ->option_text("N")
      ->check(CLI::TypeValidator<int>())
      ->check(CLI::Range(kMinThreads, kMaxThreads));
  auto *time =
      cmd->add_option("--time", args->time, "Time to render, in seconds (not with --frames)")
          ->option_text("SECONDS")
          ->check(CLI::Number)
          ->check(finiteNumber());
  auto *frames = cmd->add_option("--frames", args->frames,
                                 "Frames A to B (every STEP-th), written to numbered files: '#'s "
                                 "in the name stand for the number (not with --time)")
                     ->option_text("A-B[:STEP]")
                     ->check(nonEmptyValue());
  time->excludes(frames);
  auto *tile = cmd->add_option("--tile", args->tile,
                               "Render only piece I of N of the frame (from 1), to an .exr (not "
                               "with --pixel-bounds)")
                   ->option_text("I/N")
                   ->check(nonEmptyValue());
  auto *bounds = cmd->add_option("--pixel-bounds", args->pixelBounds,
                                 "Render only those pixels (X1, Y1 excluded), to an .exr (not "
                                 "with --tile)")
                     ->option_text("X0 X1 Y0 Y1")
                     ->expected(4)
                     ->check(nonEmptyValue());
  tile->excludes(bounds);
  cmd->add_flag("--skip-existing", args->skipExisting,
                "Leave pictures that exist already, render the others");
  cmd->add_option("--module", args->module,
                  "Plug-in module file (default: horizel.p beside the program)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_option("--save-scene", args->saveScene,
                  "Also write the scene with each volumetric's saved data")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_flag("--alpha", args->alpha,
                "Coverage (alpha) in the picture (.png or .exr), the backdrop left transparent");
  cmd->add_option("--passes", args->passes,
                  "Render passes written as layers beside the colour, to an .exr: any of " +
                      renderPassNames() + ", separated by commas")
      ->option_text("NAME,...")
      ->check(nonEmptyValue());
  cmd->add_flag("-q,--quiet", args->quiet, "No progress bar and no summary");
  cmd->add_flag("--stats", args->stats, "Print the time of each phase and the rays traced by kind");
  cmd->callback([&run, args] { run = [args] { return runRender(*args); }; });
}

}  // namespace horizel::app
