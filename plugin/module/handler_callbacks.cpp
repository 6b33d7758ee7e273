/*
 * Implements the callbacks the host uses on a plane instance, each turning the opaque handle into
 * a PlaneInstance and passing the work to the plane, persistence or render code. An instance is
 * created, copied, loaded or saved; for a render, initRender comes first, newTime sets up each
 * time step, evaluate answers single rays and cleanupRender ends it. The state shared between
 * instances here is the count of live planes, the current time and the global item cache.
 */
#include "module/handler_callbacks.h"

#include <cstring>

#include "base/c_guard.h"
#include "base/host_services.h"
#include "base/server_identity.h"
#include "cache/item_param_cache.h"
#include "gradient/gradient_context.h"
#include "module/render_services.h"
#include "persistence/scene_data.h"
#include "plane/plane_lifecycle.h"
#include "render/evaluate.h"
#include "render/frame_time.h"
#include "render/ground_projection.h"
#include "render/lighting.h"
#include "render/pass_report.h"

namespace horizel {

namespace {

// Planes alive; created and destroyed on the host's main thread only.
int livePlanes = 0;

PlaneInstance *asPlane(LWInstance instance) {
  return static_cast<PlaneInstance *>(instance);
}

}  // namespace

LWInstance createInstance(void * /*priv*/, void * /*context*/, LWError *error) {
  PlaneInstance *plane = nullptr;
  const LWError failure = guarded(kErrorText, [&]() -> LWError {
    plane = makePlane();
    // A plane is refused only when memory runs out.
    if (!plane) return kOutOfMemoryText;
    // Counted only after makePlane succeeds, so a refused plane never has to be taken off again.
    ++livePlanes;
    return nullptr;
  });
  // The host gets its error text only on failure, and a null error pointer is accepted.
  if (failure && error) *error = failure;
  return failure ? nullptr : plane;
}

void destroyInstance(LWInstance instance) {
  guardedVoid([&] {
    PlaneInstance *plane = asPlane(instance);
    if (!plane) return;
    // A plane destroyed in the middle of a render must have that render ended first, while the
    // plane still exists.
    if (plane->rendering) endPlaneRender(plane);
    destroyPlane(plane);
    // With two planes the first removal leaves 1 and keeps the context; the second reaches 0 and
    // hands it back. The test for a positive count keeps it from going below zero.
    if (livePlanes > 0 && --livePlanes == 0) destroyGradientInputContext();
  });
}

LWError copyInstance(LWInstance to, LWInstance from) {
  return guarded(kErrorText, [&]() -> LWError {
    PlaneInstance *dst = asPlane(to);
    const PlaneInstance *src = asPlane(from);
    // Copying a plane onto itself, or with either side null, counts as success and changes
    // nothing.
    if (!dst || !src || dst == src) return nullptr;
    copyPlane(*dst, *src);
    return nullptr;
  });
}

LWError saveInstance(LWInstance instance, const LWSaveState *state) {
  return guarded(kErrorText, [&]() -> LWError {
    if (!instance || !state) return nullptr;
    savePlane(*asPlane(instance), state);
    return nullptr;
  });
}

LWError loadInstance(LWInstance instance, const LWLoadState *state) {
  return guarded(kErrorText, [&]() -> LWError {
    if (!instance || !state) return nullptr;
    loadPlane(*asPlane(instance), state);
    return nullptr;
  });
}

const char *describeInstance(LWInstance instance) {
  return guarded<const char *>(kDescription, [&]() -> const char * {
    PlaneInstance *plane = asPlane(instance);
    if (!plane) return kDescription;
    // The text goes into the plane's own buffer, which must have room for kDescription and its
    // terminator; the returned pointer is good only while the plane lives.
    std::strcpy(plane->description, kDescription);
    return plane->description;
  });
}

// No items are reported as used, so changeID has no ids to replace and stays empty.
const LWItemID *useItems(LWInstance /*instance*/) {
  return nullptr;
}

void changeID(LWInstance /*instance*/, const LWItemID * /*idList*/) {}

LWError initRender(LWInstance instance, int /*mode*/) {
  return guarded(kErrorText, [&]() -> LWError {
    prepareProjectionImages();
    beginPlaneRender(asPlane(instance));
    return nullptr;
  });
}

void cleanupRender(LWInstance instance) {
  guardedVoid([&] {
    PlaneInstance *plane = asPlane(instance);
    endPlaneRender(plane);
    if (plane) releaseChannels(*plane);
  });
}

LWError newTime(LWInstance instance, LWFrame frame, LWTime time) {
  return guarded(kErrorText, [&]() -> LWError {
    // Time and item cache belong to all planes, so they are set even for a null instance, and
    // before the plane's own steps.
    currentTime = time;
    fillGlobalItemCache(time);
    if (PlaneInstance *plane = asPlane(instance)) {
      advanceChannels(*plane, time, frame);
      if (plane->ground_projection) placeProjectionCentre(*plane, time);
      // Chosen again at each time step, after the channels have moved to the new time.
      plane->shadingMode = shadingModeFor(*plane);
    }
    preparePassFrame();
    return nullptr;
  });
}

double evaluate(LWInstance instance, LWVolumeAccess *access) {
  return guarded<double>(1.0, [&]() -> double {
    if (!instance || !access) return 1.0;
    return evaluatePlaneRay(*static_cast<const PlaneInstance *>(instance), *access);
  });
}

unsigned int handlerFlags(LWInstance /*instance*/) {
  return kHandlerFlags;
}

}  // namespace horizel
