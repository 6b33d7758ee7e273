// The callbacks the handler record carries: the instance, item and render callbacks, the
// per-ray evaluation and the flags. Each runs its body through the C guard; none lets an
// exception escape. A callback that answers an error text (copy, save, load, init, newTime)
// answers one when it fails part way, "out of memory" when memory ran out, and null only
// when it did all it had to; create answers null and puts such a text in `*error`.
#pragma once

#include "lwsdk.h"

namespace horizel {

inline constexpr unsigned kHandlerFlags = LWVOLF_SHADOWS | LWVOLF_REFLECTIONS | LWVOLF_REFRACTIONS;

LWInstance createInstance(void *priv, void *context, LWError *error);
void destroyInstance(LWInstance instance);
LWError copyInstance(LWInstance to, LWInstance from);
// Unless they fail, both answer null (no error), whatever the stream holds: `load` reads
// what it recognises and leaves everything else as it was.
LWError saveInstance(LWInstance instance, const LWSaveState *state);
LWError loadInstance(LWInstance instance, const LWLoadState *state);
const char *describeInstance(LWInstance instance);
const LWItemID *useItems(LWInstance instance);
void changeID(LWInstance instance, const LWItemID *idList);
LWError initRender(LWInstance instance, int mode);
void cleanupRender(LWInstance instance);
LWError newTime(LWInstance instance, LWFrame frame, LWTime time);
// Always answers 1.0; adds at most one sample through the access record. Allocates nothing
// and takes no lock besides the item cache's.
double evaluate(LWInstance instance, LWVolumeAccess *access);
unsigned int handlerFlags(LWInstance instance);

}  // namespace horizel
