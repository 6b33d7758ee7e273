#include "progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace horizel::app {

namespace {

// Whether a line drawn on standard error stands there now, for the signal handler, which may
// only read a lock-free flag.
std::atomic<bool> lineOnStandardError{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr char kErase[] = "\r\033[K";

void writeToStandardError(const std::string &bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) return;  // a line that cannot be drawn is not worth failing the render
    done += size_t(wrote);
  }
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string progressLabel(bool range, int64_t frame, int64_t index, int64_t count) {
  if (!range) return "rendering";
  const std::string place = std::to_string(index) + " of " + std::to_string(count);
  return frame == index ? "frame " + place : "frame " + std::to_string(frame) + " (" + place + ")";
}

std::string clockText(double seconds) {
  const long long whole = std::isfinite(seconds) ? std::max(0LL, (long long)seconds) : 0;
  char text[48];
  if (whole < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  return text;
}

std::string progressText(const ProgressReport &report, int barWidth) {
  const double frame = std::clamp(report.frameFraction, 0.0, 1.0);
  const int filled = int(frame * barWidth + 0.5);
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", int(frame * 100 + 0.5));
  std::string text = report.label + " [" + std::string(size_t(filled), '#') +
                     std::string(size_t(barWidth - filled), ' ') + "] " + percent + "  " +
                     clockText(report.elapsedSeconds) + " elapsed";
  const double overall = std::clamp(report.overallFraction, 0.0, 1.0);
  if (report.elapsedSeconds >= 1 && overall >= 0.001) {
    // What is left at the pace so far, rounded up: "0:00 left" only at the very end.
    const double left = std::ceil(report.elapsedSeconds * (1 - overall) / overall);
    text += ", " + clockText(left) + " left";
  }
  return text;
}

ProgressLine::ProgressLine(bool show, Writer write, Clock clock)
    : show_(show), write_(std::move(write)), clock_(std::move(clock)) {
  if (!clock_) clock_ = steadySeconds;
  start_ = clock_();
}

void ProgressLine::update(const std::string &label, double frameFraction, double overallFraction) {
  if (!show_) return;
  const double now = clock_();
  if (drawn_ && now - lastDrawn_ < kMinInterval) return;
  std::string text = progressText({label, frameFraction, overallFraction, now - start_}, kBarWidth);
  if (drawn_ && text == shown_) return;
  // The text erases what is left of a longer line before it.
  const std::string bytes = "\r" + text + "\033[K";
  if (write_) {
    write_(bytes);
  } else {
    lineOnStandardError.store(true);
    writeToStandardError(bytes);
  }
  shown_ = std::move(text);
  lastDrawn_ = now;
  drawn_ = true;
}

void ProgressLine::finish() {
  if (!drawn_) return;
  if (write_) {
    write_(kErase);
  } else {
    writeToStandardError(kErase);
    lineOnStandardError.store(false);
  }
  drawn_ = false;
  shown_.clear();
}

void eraseProgressLineForSignal() {
  if (!lineOnStandardError.load()) return;
  // Only write(2): the handler may interrupt stdio or the line's own drawing.
  [[maybe_unused]] const ssize_t wrote = ::write(STDERR_FILENO, kErase, sizeof kErase - 1);
}

}  // namespace horizel::app
