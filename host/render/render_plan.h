// A render as the command line asks for it, planned and checked before any work: which
// frames, at which times, into which pictures, which part of the frame, the scene settings
// the options override, and that no output is an input or another output. Every refusal is
// a RenderPlanError whose message the program prints as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/render/frame_range.h"
#include "host/render/render_session.h"
#include "host/scene/picture.h"

namespace horizel::host {

// What is asked of one render, as the command line gives it.
struct RenderRequest {
  std::string scene;  // the scene file; empty for the built-in scene
  std::string output = "render.png", module, saveScene, frames, tile, passes;
  std::optional<int> width, height, samples, threads;
  std::optional<double> time;
  std::vector<int> pixelBounds;  // x0 x1 y0 y1, or empty
  bool alpha = false, skipExisting = false;
};

// A request refused, before anything is rendered or written.
class RenderPlanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One picture of the plan.
struct PlannedFrame {
  int frame;           // the frame number, which names a numbered picture
  double time;         // seconds
  std::string output;  // the picture file
};

class RenderPlan {
 public:
  // Checks what needs no scene: the outputs' places, the frame range, the pass names and the
  // piece. Throws RenderPlanError.
  explicit RenderPlan(RenderRequest request);

  const RenderRequest &request() const { return request_; }
  // True when --skip-existing finds every picture of the range (or the one picture of a name
  // without '#'s) finished already: nothing to render. Asked after applyTo, which refuses a
  // picture that is an input, left or not.
  bool everyPictureExists() const;

  // Applies the options to the session's scene (size, samples, threads, time, alpha,
  // passes) and checks what needs the scene: the outputs' formats, the piece, the frame
  // number of a single time, and that no output (a picture --skip-existing leaves included)
  // is the same file as a file the render reads (the scene, the module, every file the scene
  // names, images the module loaded) or as another output. Throws RenderPlanError.
  void applyTo(RenderSession &session);

  // The pictures, in order (after applyTo).
  int64_t frameCount() const { return range_ ? frames_.count() : 1; }
  PlannedFrame frameAt(int64_t i) const;
  // True when --skip-existing leaves `output`: a regular file there, the finished picture of
  // an earlier render (pictures are moved into place complete).
  bool skips(const std::string &output) const;
  // The pixels to render, or nothing for the whole frame (after applyTo).
  const std::optional<PixelRect> &region() const { return region_; }
  // Several pictures named from one pattern.
  bool numbered() const { return numbered_; }

 private:
  std::string outputOf(int frame) const;
  // Why the numbered picture `output` cannot be written there; empty when it can.
  std::string placeProblem(const std::string &output) const;
  void applyOverrides(Scene &scene);
  void planRegion(const RenderSettings &render);
  void planSingleFrame(RenderSession &session);
  void checkClashes(RenderSession &session) const;

  RenderRequest request_;
  bool range_ = false, numbered_ = false;
  FrameRange frames_;
  std::optional<unsigned> passes_;
  int tileIndex_ = 0, tileCount_ = 0;
  std::optional<PixelRect> region_;
  int singleFrame_ = 0;
  double singleTime_ = 0, fps_ = 30;
};

}  // namespace horizel::host
