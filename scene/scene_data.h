// Saving and loading a plane instance in the host's scene files.
#pragma once

#include "lwsdk.h"

namespace horizel {

// The instance callbacks `save` and `load`. Both answer null (no error).
LWError saveInstance(LWInstance instance, const LWSaveState *state);
LWError loadInstance(LWInstance instance, const LWLoadState *state);

}  // namespace horizel
