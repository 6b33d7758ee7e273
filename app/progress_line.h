// The progress line `horizel render` draws on a terminal: what is being rendered, a bar and
// the percentage of the frame, the time since the render began and an estimate of the time
// left, rewritten in place and erased when the render ends or is stopped.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace horizel::app {

// What the line shows at one moment.
struct ProgressReport {
  std::string label;           // "rendering", "frame 3 of 10", "frame 102 (3 of 10)"
  double frameFraction = 0;    // of the frame being rendered, 0 to 1
  double overallFraction = 0;  // of every frame to render, 0 to 1
  double elapsedSeconds = 0;   // since the first frame began
};

// The label of the frame numbered `frame`, the `index`-th (from 1) of `count` to render:
// "rendering" for a single picture, "frame 3 of 10" when the number is its place in the range,
// else "frame 102 (3 of 10)".
std::string progressLabel(bool range, int64_t frame, int64_t index, int64_t count);

// A duration in whole seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string clockText(double seconds);

// The line's text, `barWidth` characters of bar: "frame 3 of 10 [#####     ]  50%  0:12
// elapsed, 1:40 left". The estimate is left out until a second has passed and some of the
// work is done: before then it says nothing worth reading.
std::string progressText(const ProgressReport &report, int barWidth);

class ProgressLine {
 public:
  // Seconds on a steady clock.
  using Clock = std::function<double()>;
  // Where the line's bytes go.
  using Writer = std::function<void(const std::string &)>;

  // The least time between two drawings, in seconds: ten a second at most.
  static constexpr double kMinInterval = 0.1;
  static constexpr int kBarWidth = 20;

  // A line that draws nothing unless `show`; by default written to standard error, timed by
  // the steady clock. The elapsed time counts from the line's making.
  explicit ProgressLine(bool show, Writer write = {}, Clock clock = {});
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  // Draws the line for `label` and the fractions, when its text differs from what is shown
  // and the last drawing is at least kMinInterval old.
  void update(const std::string &label, double frameFraction, double overallFraction);
  // Erases the line, if one is shown.
  void finish();

 private:
  bool show_;
  Writer write_;
  Clock clock_;
  double start_ = 0, lastDrawn_ = 0;
  bool drawn_ = false;
  std::string shown_;
};

// Erases a progress line that is being shown, for a signal handler: async-signal-safe.
void eraseProgressLineForSignal();

}  // namespace horizel::app
