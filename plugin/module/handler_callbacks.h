// The callbacks the handler record carries: the instance, item and render callbacks, the
// per-ray evaluation and the flags. Each runs its body through the C guard; none lets an
// exception escape.
#pragma once

#include "lwsdk.h"

namespace horizel {

inline constexpr unsigned kHandlerFlags = LWVOLF_SHADOWS | LWVOLF_REFLECTIONS | LWVOLF_REFRACTIONS;

LWInstance createInstance(void *priv, void *context, LWError *error);
void destroyInstance(LWInstance instance);
LWError copyInstance(LWInstance to, LWInstance from);
// Both answer null (no error); `load` reads what it recognises and leaves everything else
// as it was.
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
