/*
 * Turns the text of a frame range, and a time with its rate, into frame numbers. A cursor runs
 * over the text one integer at a time, and the text counts only if the cursor stops exactly at its
 * end.
 */
#include "host/render/frame_range.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace horizel::host {

namespace {

// Reads an int at `p`, moving `p` past it; false when there is none or it does not fit.
bool readInt(const char *&p, const char *end, int &value) {
  auto [next, error] = std::from_chars(p, end, value);
  if (error != std::errc() || next == p) return false;
  p = next;
  return true;
}

}  // namespace

std::optional<FrameRange> parseFrameRange(const std::string &text) {
  const char *p = text.data(), *end = p + text.size();
  FrameRange range;
  if (!readInt(p, end, range.first)) return std::nullopt;
  range.last = range.first;
  // "-5--1" reads -5, takes the next '-' as the separator and then reads -1; a lone "7" stays the
  // range 7 to 7.
  if (p != end && *p == '-') {
    ++p;
    if (!readInt(p, end, range.last)) return std::nullopt;
    if (p != end && *p == ':') {
      ++p;
      if (!readInt(p, end, range.step)) return std::nullopt;
    }
  }
  if (p != end || range.last < range.first || range.step < 1) return std::nullopt;
  return range;
}

std::optional<int> frameAtTime(double time, double fps) {
  const double frame = std::round(time * fps);
  // Written as a negated range test so that NaN fails it too; converting such a value to int would
  // be undefined.
  if (!(frame >= double(INT_MIN) && frame <= double(INT_MAX))) return std::nullopt;
  return int(frame);
}

std::string frameAtTimeProblem(double time, double fps) {
  if (frameAtTime(time, fps)) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                "the time %g s at %g frames per second is frame %.17g, beyond the 32-bit frame "
                "numbers",
                time, fps, std::round(time * fps));
  return text;
}

}  // namespace horizel::host
