#include "render/frame_time.h"

namespace horizel {

double currentTime = 0.0;

}  // namespace horizel
