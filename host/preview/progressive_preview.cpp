/*
 * Renders a scene pass after pass on its own thread while other threads change settings, save or
 * fetch results. renderLoop chooses a pass under stateLock_, renders it under sessionLock_ and
 * publishes the picture under stateLock_ again. Callers that need the session go through
 * SessionUse, which interrupts the pass in flight; those that just read results take stateLock_
 * alone. version_ ties a picture to its settings, so an outdated pass is dropped. Where both locks
 * are held, sessionLock_ is taken first.
 */
#include "host/preview/progressive_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/json/scene_error.h"
#include "host/pictures/png_file.h"
#include "host/preview/panel_json.h"

namespace horizel::host {

using nlohmann::json;

namespace {

// Only differences between two readings mean anything; setting the system clock does not disturb
// them.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char *kSettingsKey = "volumetrics[0].settings";

}  // namespace

// While it lives, the session is this caller's and the render thread waits; the pass in
// flight stops at once.
class ProgressivePreview::SessionUse {
 public:
  explicit SessionUse(ProgressivePreview &p) : p_(p) {
    // In this order: the render thread clears the flag before it looks at waiting_.
    p_.waiting_.fetch_add(1);
    // If the render thread clears the flag after this, its next look at waiting_ finds the raised
    // count; if it cleared it before, the flag stays up. Either way it gives way.
    p_.cancel_.store(true);
    p_.sessionLock_.lock();
  }
  ~SessionUse() {
    p_.sessionLock_.unlock();
    std::lock_guard<std::mutex> hold(p_.stateLock_);
    // Lowered under stateLock_, so that the render thread cannot test the count, miss the
    // notification and then sleep on.
    p_.waiting_.fetch_sub(1);
    p_.changed_.notify_all();
  }
  SessionUse(const SessionUse &) = delete;
  SessionUse &operator=(const SessionUse &) = delete;

 private:
  ProgressivePreview &p_;
};

std::vector<int> ProgressivePreview::passSamples(int sceneSamples) {
  const int last = std::max(sceneSamples, 1);
  std::vector<int> passes;
  // For 20 samples the passes are 1, 4, 16, 20; for 16 they are 1, 4, 16, as the strict comparison
  // keeps the last from appearing twice. Zero or less gives one pass of 1.
  for (int n = 1; n < last; n *= 4) passes.push_back(n);
  passes.push_back(last);
  return passes;
}

ProgressivePreview::ProgressivePreview(RenderSession &session)
    : session_(session),
      passes_(passSamples(session.scene().render.samples)),
      time_(session.scene().render.time),
      frame_(int(std::lround(session.scene().render.time * session.scene().render.fps))) {
  if (session_.volumetrics().empty()) throw std::runtime_error("the scene has no volumetric");
  Panel *panel = session_.volumetrics().front()->panel();
  if (!panel)
    throw std::runtime_error("the server \"" + session_.volumetrics().front()->server() +
                             "\" offers no options panel");
  panel_ = panelJson(*panel, time_);
  changedAt_ = steadySeconds();
  session_.setCancel(&cancel_);
  // Started last, because the loop uses the panel, the start time and the cancel flag set up
  // above.
  thread_ = std::thread([this] { renderLoop(); });
}

ProgressivePreview::~ProgressivePreview() {
  // The thread must have ended before the session lets go of cancel_, which a running render still
  // reads.
  stop();
  session_.setCancel(nullptr);
}

void ProgressivePreview::stop() {
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    stopping_ = true;
    cancel_.store(true);
    changed_.notify_all();
  }
  // A second call, such as the destructor's after an explicit stop(), finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

void ProgressivePreview::renderLoop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> state(stateLock_);
      // With every pass done, nextPass_ equals the number of passes and the thread sleeps until
      // applySettings sets it back to 0.
      changed_.wait(
          state, [&] { return stopping_ || (waiting_.load() == 0 && nextPass_ < passes_.size()); });
      if (stopping_) return;
    }
    std::unique_lock<std::mutex> session(sessionLock_);
    cancel_.store(false);
    if (waiting_.load() > 0) {  // someone asked for the session meanwhile: theirs first
      cancel_.store(true);
      continue;
    }
    size_t pass;
    uint64_t version;
    {
      std::lock_guard<std::mutex> state(stateLock_);
      // stop() may have raised cancel_ just before it was cleared above; this second look keeps a
      // whole pass from running then.
      if (stopping_) return;
      pass = nextPass_;
      version = version_;
    }
    if (pass >= passes_.size()) continue;

    // 1. The pass: the scene at this pass's samples, whole.
    RenderSettings &render = session_.scene().render;
    // The pass borrows the scene's sample count. It is put back before the session is unlocked, so
    // other callers find the scene's own value.
    const int sceneSamples = render.samples;
    render.samples = passes_[pass];
    Picture picture;
    std::string failure;
    try {
      picture = session_.render(frame_, time_);
    } catch (const std::exception &e) {
      failure = e.what();
    }
    render.samples = sceneSamples;
    // Only a render that returned has statistics (the first may fail before its renderer is).
    const RenderStats stats = failure.empty() ? session_.lastStats() : RenderStats{};
    // Encoding needs only the picture, so callers waiting for the session need not wait for it.
    session.unlock();
    // nextPass_ has not moved: after a save, say, the interrupted pass starts over from its
    // beginning.
    if (failure.empty() && stats.cancelled) continue;

    // 2. Its picture, unless the settings changed meanwhile.
    std::string png;
    if (failure.empty()) {
      try {
        png = encodePng(picture);
      } catch (const std::exception &e) {
        failure = e.what();
      }
    }
    std::lock_guard<std::mutex> state(stateLock_);
    // A change during encoding has already set nextPass_ to 0, which an old result or failure must
    // not overwrite.
    if (version_ != version) continue;
    if (!failure.empty()) {
      failure_ = failure;
      nextPass_ = passes_.size();  // nothing more to show of these settings
      changed_.notify_all();
      continue;
    }
    PreviewRefinement done;
    done.version = version;
    done.pass = int(pass) + 1;
    done.passes = int(passes_.size());
    done.samples = passes_[pass];
    done.sceneSamples = passes_.back();
    done.seconds = stats.seconds;
    done.elapsed = steadySeconds() - changedAt_;
    done.png = std::move(png);
    latest_ = std::move(done);
    nextPass_ = pass + 1;
    // Keeps rising across versions, unlike nextPass_, so a waiter's number stays comparable after
    // a change of settings.
    ++finishedPasses_;
    changed_.notify_all();
  }
}

PreviewSettingsResult ProgressivePreview::applySettings(const json &settings) {
  SessionUse use(*this);
  VolumetricInstance &instance = *session_.volumetrics().front();
  PreviewSettingsResult result;
  // A refused object leaves the settings as they were: the module's own saved state back.
  const std::string before = instance.save();
  try {
    instance.applySettings(settings, kSettingsKey);
  } catch (const SceneError &e) {
    // Undoes whatever was applied before the error. version_ stays as it was, so the interrupted
    // pass is simply rendered again.
    instance.load(before);
    result.key = e.key();
    result.message = e.what();
    return result;
  }
  result.applied = true;
  // The module reads some settings only as a render pass begins.
  session_.restartPass();
  // The warnings a scene with these settings would get, keyed as in its file.
  Volumetric keyed = session_.scene().volumetrics.front();
  // Works on a copy of the scene's entry: new names are added to the old ones and equal names
  // replaced, while the session's scene keeps its own.
  if (!keyed.settings.is_object()) keyed.settings = json::object();
  for (const auto &[name, value] : settings.items()) keyed.settings[name] = value;
  for (const auto &w : instance.settingWarnings(keyed, "volumetrics[0]", time_))
    result.warnings.emplace_back(w.key, w.message);

  // Declared after `use` and so released before it; SessionUse's destructor locks stateLock_
  // itself and would otherwise deadlock.
  std::lock_guard<std::mutex> state(stateLock_);
  ++version_;
  nextPass_ = 0;
  failure_.clear();
  changedAt_ = steadySeconds();
  panel_ = panelJson(*instance.panel(), time_);
  return result;
}

json ProgressivePreview::panel() const {
  std::lock_guard<std::mutex> state(stateLock_);
  return panel_;
}

std::string ProgressivePreview::savedSceneText(const std::string &path) {
  // Interrupts the pass in flight, unlike panel(), which copies the stored JSON.
  SessionUse use(*this);
  return session_.savedSceneText(path);
}

std::optional<PreviewRefinement> ProgressivePreview::latest() const {
  std::lock_guard<std::mutex> state(stateLock_);
  return latest_;
}

std::optional<std::pair<uint64_t, PreviewRefinement>> ProgressivePreview::waitForPass(
    uint64_t seen, int timeoutMs) {
  std::unique_lock<std::mutex> state(stateLock_);
  changed_.wait_for(state, std::chrono::milliseconds(timeoutMs),
                    [&] { return stopping_ || finishedPasses_ > seen; });
  // Passes in between are skipped: with `seen` 2 and five finished, the caller gets number 5 and
  // the latest picture.
  if (stopping_ || finishedPasses_ <= seen || !latest_) return std::nullopt;
  return std::make_pair(finishedPasses_, *latest_);
}

json ProgressivePreview::status() const {
  std::lock_guard<std::mutex> state(stateLock_);
  // latest_ outlives a change of settings, so until the first new pass finishes the old picture
  // remains available while "pass" reads 0.
  const bool shown = latest_ && latest_->version == version_;
  json s = {{"version", version_},
            {"pass", shown ? latest_->pass : 0},
            {"passes", passes_.size()},
            {"samples", shown ? latest_->samples : 0},
            {"sceneSamples", passes_.back()},
            {"finished", shown && latest_->pass == int(passes_.size())},
            {"finishedPasses", finishedPasses_}};
  if (!failure_.empty()) s["failure"] = failure_;
  return s;
}

}  // namespace horizel::host
