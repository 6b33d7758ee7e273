// A render session shown while it is changed: a thread renders the scene in passes of more
// and more samples a pixel (1, then four times as many each pass, up to the scene's own
// count), each pass a whole picture, kept as PNG bytes once finished. A change of settings
// stops the pass in flight within the pixel being traced (the renderer's cancel flag) and
// starts again from the first pass.
//
// The last pass renders exactly as `horizel render` does with the same scene, samples and
// threads: the same renderer, a whole picture at the scene's sample count.
//
// Everything that touches the session (settings, saving, rendering) holds one lock; a caller
// that wants it raises the cancel flag first, so that it waits for at most one pixel's work
// on each render thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/render/render_session.h"

namespace horizel::host {

// One finished pass.
struct PreviewRefinement {
  uint64_t version = 0;  // counts the changes of settings; 0 for the scene as read
  int pass = 0;          // from 1
  int passes = 0;        // in all, the last at the scene's samples
  int samples = 0;       // samples a pixel of this pass
  int sceneSamples = 0;  // of the last pass
  double seconds = 0;    // this pass's render, preparation and tracing
  double elapsed = 0;    // from the change (or the start) to this pass's picture
  std::string png;       // the picture
};

// What applying settings came to: refused with the scene file's message (the key of the
// setting at fault, then what is wrong), or applied with the warnings a scene file would get.
struct PreviewSettingsResult {
  bool applied = false;
  std::string key, message;                                   // when refused
  std::vector<std::pair<std::string, std::string>> warnings;  // key, warning
};

class ProgressivePreview {
 public:
  // Previews the session's first volumetric (which must offer a panel), at the scene's own
  // time. The render thread starts at once.
  explicit ProgressivePreview(RenderSession &session);
  // Stops the render in flight and the thread.
  ~ProgressivePreview();
  ProgressivePreview(const ProgressivePreview &) = delete;
  ProgressivePreview &operator=(const ProgressivePreview &) = delete;

  // The samples a pixel of each pass.
  static std::vector<int> passSamples(int sceneSamples);

  // A scene's `settings` object for the first volumetric, applied as a scene file's are
  // (keys "volumetrics[0].settings.NAME"). A refused object changes nothing.
  PreviewSettingsResult applySettings(const nlohmann::json &settings);
  // The panel (panel_json.h) as the settings now stand.
  nlohmann::json panel() const;
  // The scene as `--save-scene path` would write it, with the settings now held.
  std::string savedSceneText(const std::string &path);

  // The latest finished pass; null before the first.
  std::optional<PreviewRefinement> latest() const;
  // Waits up to `timeoutMs` for a pass finished after the one numbered `seen` (a count of
  // every pass finished so far, 0 for none), and returns it with its number; nothing when
  // the time ran out or the preview stops.
  std::optional<std::pair<uint64_t, PreviewRefinement>> waitForPass(uint64_t seen, int timeoutMs);
  // What the render thread is doing, as JSON: {"version", "pass" and "samples" (of the
  // pass shown, when it is of the current settings; else 0), "passes", "sceneSamples",
  // "finished" (the last pass of the current settings is shown), "finishedPasses" (all
  // versions), "failure" (why the current settings could not be rendered, when so)}.
  nlohmann::json status() const;

  // Stops the render thread (also done on destruction); waiters return.
  void stop();

 private:
  void renderLoop();
  // Holds the session for a caller other than the render thread.
  class SessionUse;

  RenderSession &session_;
  const std::vector<int> passes_;
  const double time_;
  const int frame_;

  std::mutex sessionLock_;           // the session: settings, saving, rendering
  std::atomic<bool> cancel_{false};  // the renderer stops while true
  std::atomic<int> waiting_{0};      // callers waiting for the session

  mutable std::mutex stateLock_;  // what follows
  std::condition_variable changed_;
  bool stopping_ = false;
  uint64_t version_ = 0;
  size_t nextPass_ = 0;   // of the current version
  double changedAt_ = 0;  // seconds on the steady clock
  uint64_t finishedPasses_ = 0;
  std::optional<PreviewRefinement> latest_;
  std::string failure_;  // why the current settings could not be rendered
  nlohmann::json panel_;
  std::thread thread_;
};

}  // namespace horizel::host
