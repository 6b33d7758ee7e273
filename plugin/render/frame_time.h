// The time of the frame being rendered.
#pragma once

namespace horizel {

// The time last passed to newTime (0 before the first call); the time of every host query
// made while evaluating. Written only between frames.
extern double currentTime;

}  // namespace horizel
