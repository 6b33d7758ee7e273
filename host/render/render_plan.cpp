/*
 * Turns a render request into a checked plan in two stages. The constructor checks what the
 * request alone can tell, and applyTo then lays the options over the session's scene and derives
 * the region, the single frame and the frame rate from the result. File clashes are checked last,
 * because they need the final list of pictures. Errors caught from the helpers are rethrown as
 * RenderPlanError, with the option named where one is at fault.
 */
#include "host/render/render_plan.h"

#include <sys/stat.h>

#include <charconv>

#include "host/files/file_clashes.h"
#include "host/film/film_outputs.h"
#include "host/pictures/image_output.h"
#include "host/render/frame_pieces.h"
#include "host/scene/scene_limits.h"
#include "host/textures/images.h"

namespace horizel::host {

namespace {

// "I/N": piece I of N, 1 <= I <= N.
bool parseTile(const std::string &text, int &index, int &count) {
  // "3/8" stops first at the slash and then at the end, giving 3 and 8. "3/8x" fails because text
  // is left over, and "0/4" because pieces count from 1. The outputs may already be changed when
  // this returns false.
  const char *p = text.data(), *end = p + text.size();
  auto [slash, e1] = std::from_chars(p, end, index);
  if (e1 != std::errc() || slash == end || *slash != '/') return false;
  auto [last, e2] = std::from_chars(slash + 1, end, count);
  return e2 == std::errc() && last == end && index >= 1 && index <= count;
}

bool isFinishedPicture(const std::string &path) {
  // stat follows symbolic links, so a link to a regular file counts as finished. A path that
  // cannot be examined counts as not finished.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

RenderPlan::RenderPlan(RenderRequest request) : request_(std::move(request)) {
  // Bound to the member, because the parameter has been moved from by now.
  const RenderRequest &r = request_;
  try {
    checkOutputPath(r.output);
    if (!r.saveScene.empty()) checkOutputPlace(r.saveScene);
  } catch (const OutputPathError &e) {
    throw RenderPlanError(e.what());
  }
  range_ = !r.frames.empty();
  if (range_) {
    std::optional<FrameRange> parsed = parseFrameRange(r.frames);
    if (!parsed)
      throw RenderPlanError(
          "--frames expects A, A-B or A-B:STEP with A <= B and STEP >= 1 (32-bit frame "
          "numbers), got \"" +
          r.frames + "\"");
    frames_ = *parsed;
    // Refused before the loop at the end of the constructor, which checks one path per frame and
    // would otherwise walk the whole range.
    if (frames_.count() > limits::kMaxFramesPerRange)
      throw RenderPlanError("--frames " + r.frames + ": " + std::to_string(frames_.count()) +
                            " frames, more than the " + std::to_string(limits::kMaxFramesPerRange) +
                            " one range may hold");
  }
  if (!r.passes.empty()) {
    try {
      passes_ = parseRenderPassList(r.passes);
    } catch (const std::invalid_argument &e) {
      throw RenderPlanError("--passes " + r.passes + ": " + e.what());
    }
  }
  if (!r.tile.empty() && !parseTile(r.tile, tileIndex_, tileCount_))
    throw RenderPlanError("--tile expects I/N with 1 <= I <= N, got \"" + r.tile + "\"");
  // Must be set before the first outputOf below, which reads it. A range numbers its pictures even
  // when the output name has no pattern.
  numbered_ = range_ || hasFrameNumberPattern(r.output);
  // A single numbered picture is left to planSingleFrame, since its number depends on the scene's
  // time and rate.
  if (range_)
    for (int64_t i = 0; i < frames_.count(); ++i)
      if (std::string why = placeProblem(outputOf(frames_.at(i))); !why.empty())
        throw RenderPlanError(why);
}

bool RenderPlan::everyPictureExists() const {
  // One numbered picture answers false here whatever is on disk; skips() can still be asked about
  // its path.
  if (!request_.skipExisting || (!range_ && numbered_)) return false;
  // Without a range, frames_ is still the default and gives frame 0, which outputOf ignores
  // because the name is not numbered.
  for (int64_t i = 0; i < (range_ ? frames_.count() : 1); ++i)
    if (!isFinishedPicture(outputOf(frames_.at(i)))) return false;
  return true;
}

std::string RenderPlan::outputOf(int frame) const {
  return numbered_ ? numberedPath(request_.output, frame) : request_.output;
}

// A numbered picture's place, as the name's was checked: a folder or a device there is
// neither a finished picture to skip nor a place to write one.
std::string RenderPlan::placeProblem(const std::string &output) const {
  try {
    checkOutputPath(output);
  } catch (const OutputPathError &e) {
    return std::string(e.what()) +
           (request_.skipExisting
                ? " (--skip-existing takes only a regular file for a finished picture)"
                : "");
  }
  return {};
}

bool RenderPlan::skips(const std::string &output) const {
  return request_.skipExisting && isFinishedPicture(output);
}

PlannedFrame RenderPlan::frameAt(int64_t i) const {
  const int frame = range_ ? frames_.at(i) : singleFrame_;
  // A frame of a range gets its time from its number: frame 48 at 24 frames per second is at 2 s.
  // A single frame keeps the exact time asked for: 0.51 s at 30 frames per second is frame 15, yet
  // it renders at 0.51 s and not at 0.5 s.
  return {frame, range_ ? double(frame) / fps_ : singleTime_, outputOf(frame)};
}

// The order matters. The region is measured against the overridden size and the single frame comes
// from the overridden time. checkClashes calls frameAt, which needs singleFrame_, singleTime_ and
// fps_ already set.
void RenderPlan::applyTo(RenderSession &session) {
  Scene &scene = session.scene();
  applyOverrides(scene);
  planRegion(scene.render);
  planSingleFrame(session);
  fps_ = scene.render.fps;
  checkClashes(session);
}

void RenderPlan::applyOverrides(Scene &scene) {
  const RenderRequest &r = request_;
  RenderSettings &render = scene.render;
  if (r.width) render.width = *r.width;
  if (r.height) render.height = *r.height;
  if (r.samples) render.samples = *r.samples;
  if (r.threads) render.threads = *r.threads;
  if (r.time) render.time = *r.time;
  // The option can only switch alpha on; without it the scene's own choice stays.
  if (r.alpha) render.alpha = true;
  if (render.alpha) {
    // The scene may ask for alpha: the output must hold it, known before rendering.
    try {
      checkOutputPath(r.output, true);
    } catch (const OutputPathError &e) {
      throw RenderPlanError(e.what());
    }
  }
  // Without --passes the scene's own passes stay. The format check below covers both sources, and
  // its message names the one that applied.
  if (passes_) render.passes = *passes_;
  if (render.passes && !pictureFormatHoldsPieces(r.output))
    throw RenderPlanError(
        r.output + ": render passes are written as layers of an .exr; " +
        (passes_ ? std::string("--passes") : std::string("the scene's render.passes")) +
        " needs an .exr output");
}

// A piece of the frame: the I-th of N, or given pixels; none for the whole frame.
void RenderPlan::planRegion(const RenderSettings &render) {
  const RenderRequest &r = request_;
  if (!r.tile.empty()) {
    try {
      // The option counts pieces from 1, framePiece from 0.
      region_ = framePiece(tileIndex_ - 1, tileCount_, render.width, render.height);
    } catch (const std::invalid_argument &e) {
      throw RenderPlanError(std::string("--tile ") + r.tile + ": " + e.what());
    }
  } else if (!r.pixelBounds.empty()) {
    const std::vector<int> &b = r.pixelBounds;
    // The option lists both x values first, the rectangle its two corners: 10 20 30 40 becomes
    // columns 10 to 20 and rows 30 to 40, upper ends excluded. A list that is not empty must hold
    // four values.
    region_ = PixelRect{b[0], b[2], b[1], b[3]};
    if (region_->empty() || region_->x0 < 0 || region_->y0 < 0 || region_->x1 > render.width ||
        region_->y1 > render.height)
      throw RenderPlanError("--pixel-bounds " + describePixels(*region_) +
                            " is not a rectangle inside the " + std::to_string(render.width) + "x" +
                            std::to_string(render.height) +
                            " frame (X0 < X1 <= width, Y0 < Y1 <= height)");
  }
  // A piece that covers the whole frame, such as tile 1/1, is no piece: dropping it here keeps
  // formats that cannot hold pieces usable for it.
  if (region_ && *region_ == PixelRect{0, 0, render.width, render.height}) region_.reset();
  if (region_ && !pictureFormatHoldsPieces(r.output))
    throw RenderPlanError(r.output +
                          ": a piece of a frame is written as .exr, which keeps its place");
}

// One time: its frame number names the picture and goes into pieces, so it must be one.
void RenderPlan::planSingleFrame(RenderSession &session) {
  if (range_) return;
  const RenderSettings &render = session.scene().render;
  const std::optional<int> frame = frameAtTime(render.time, render.fps);
  if (!frame) {
    const std::string text = frameAtTimeProblem(render.time, render.fps);
    // The message blames the option when it set the time, and otherwise points to render.time in
    // the scene source.
    if (request_.time) throw RenderPlanError("--time: " + text);
    throw RenderPlanError(session.source().locate("render.time", text).what());
  }
  singleFrame_ = *frame;
  singleTime_ = render.time;
  // Only now is the number known, so the place of a single numbered picture is checked here as the
  // constructor does for a range.
  if (numbered_)
    if (std::string why = placeProblem(outputOf(singleFrame_)); !why.empty())
      throw RenderPlanError(why);
}

// Registers the files the render reads and then those it writes, each with a description for the
// message. A FileClashError raised on the way is passed on as a RenderPlanError.
void RenderPlan::checkClashes(RenderSession &session) const {
  const RenderRequest &r = request_;
  try {
    FileClashes clashes;
    // Standard input is no file an output could be.
    if (!r.scene.empty() && r.scene != SceneSource::kStandardInputName)
      clashes.addInput(r.scene, "the scene file " + r.scene);
    // The module is loaded only for a scene with volumetrics; otherwise its file is not read and
    // cannot clash.
    if (!session.volumetrics().empty())
      clashes.addInput(session.modulePath(), "the module file " + session.modulePath());
    // Images from the store, which holds those the module loaded too; then the other files
    // the scene names, kind by kind.
    const ImageStore &images = session.host().part<ImageStore>();
    // Images without a file name have nothing on disk to compare.
    for (const Image *image = images.first(); image; image = images.next(image))
      if (!image->file().empty())
        clashes.addInput(image->file(), "the image file " + image->file() + " the scene reads");
    for (SceneFileKind kind :
         {SceneFileKind::Mesh, SceneFileKind::Backdrop, SceneFileKind::Panorama})
      for (const SceneFile &file : session.scene().files)
        if (file.kind == kind)
          clashes.addInput(file.path, std::string(describeSceneFileKind(kind)) + " " + file.path +
                                          " the scene reads");
    // A picture --skip-existing leaves is checked too: an input there is no finished picture.
    for (int64_t i = 0; i < frameCount(); ++i) {
      // Goes through frameAt so that the paths compared here are the very ones the render will
      // use.
      const PlannedFrame f = frameAt(i);
      clashes.addOutput(f.output, numbered_ ? "the picture of frame " + std::to_string(f.frame) +
                                                  " (" + f.output + ")"
                                            : "the picture " + f.output);
    }
    if (!r.saveScene.empty())
      clashes.addOutput(r.saveScene, "the --save-scene file " + r.saveScene);
  } catch (const FileClashError &e) {
    throw RenderPlanError(e.what());
  }
}

}  // namespace horizel::host
