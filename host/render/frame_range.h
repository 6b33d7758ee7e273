// The frames of an animation render: first to last by a step, as `--frames A-B:STEP` names
// them. Counting and stepping are done in 64 bits, so a range that ends at INT_MAX ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace horizel::host {

struct FrameRange {
  int first = 0, last = 0, step = 1;  // first <= last, step >= 1

  int64_t count() const { return (int64_t(last) - first) / step + 1; }
  // The i-th frame, for 0 <= i < count().
  int at(int64_t i) const { return int(first + i * step); }
};

// Reads "A", "A-B" or "A-B:STEP" (A and B may be negative, as in "-5--1"). Returns nothing
// when the text is malformed, a number does not fit an int, B < A or STEP < 1.
std::optional<FrameRange> parseFrameRange(const std::string &text);

// The frame shown at `time` seconds, `fps` frames a second: time × fps rounded to the nearest
// whole number (halves away from zero). Nothing when that is not a 32-bit frame number.
std::optional<int> frameAtTime(double time, double fps);
// Why frameAtTime has no frame for `time` and `fps` ("the time ... beyond the 32-bit frame
// numbers"), or "" when it has one.
std::string frameAtTimeProblem(double time, double fps);

}  // namespace horizel::host
