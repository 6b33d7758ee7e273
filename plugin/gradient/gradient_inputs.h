// The module's own gradient inputs: their per-time record and their values at a shading
// point. The host calls these three functions through the gradient input context.
#pragma once

#include "cache/item_param_cache.h"
#include "lwsdk.h"

namespace horizel {

inline constexpr int kGradientInputCount = 36;

// What the host keeps for one evaluation time: the time and a private item snapshot.
struct GradientTimeData {
  double time = 0.0;
  ItemParamCache *items = nullptr;  // owned; null when it could not be created
};

// Per-time preparation: a fresh record with its own snapshot filled at `time`. Null for a
// null descriptor or when the record cannot be allocated.
LWGradientTimeData prepareGradientTime(void *userData, LWTxtrParamDesc *param, int paramNb,
                                       LWTime time, LWFrame frame);

// Frees a record made by prepareGradientTime, with its snapshot. Null is harmless.
void releaseGradientTime(LWTxtrParamDesc *param, int paramNb, LWGradientTimeData data);

// Value of input `paramNb` (1 to 36) at the shading point; 1.0 for any other number.
double evaluateGradientInput(LWTxtrParamDesc *param, int paramNb, LWMicropol *mp,
                             LWGradientTimeData data);

// True when `id` is not one of the scene's objects (always true without item info or for
// a null id).
bool isNotSceneObject(LWItemID id);

}  // namespace horizel
