// First cut, to be replaced by the scene data work: writes and reads nothing.
#include "scene/scene_data.h"

namespace horizel {

LWError saveInstance(LWInstance /*instance*/, const LWSaveState * /*state*/) { return nullptr; }

LWError loadInstance(LWInstance /*instance*/, const LWLoadState * /*state*/) { return nullptr; }

}  // namespace horizel
