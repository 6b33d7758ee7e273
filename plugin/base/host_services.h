// The host services the module reads while rendering, fetched once at handler activation,
// and the second ("late") set fetched on first need by channel set-up, the shading point
// fill and the gradient inputs.
#pragma once

#include "lwsdk.h"

namespace horizel {

// Fetched at handler activation. Each pointer may be null when the host lacks the service;
// each user decides what a missing service means.
struct HostServices {
  GlobalFunc *global = nullptr;  // kept for the lookups made after activation
  const LWItemInfo *itemInfo = nullptr;
  const LWLightInfo *lightInfo = nullptr;
  const LWSceneInfo *sceneInfo = nullptr;
  const LWFogInfo *fogInfo = nullptr;
  const LWImageList *imageList = nullptr;
};

// Written only by activation (on the host's main thread), read by every render thread.
extern HostServices hostServices;

// Stores `global` and looks up the five rendering services in their fixed order, each with
// use mode GFUSE_TRANSIENT, storing every result null or not.
void lookupHostServices(GlobalFunc *global);

// "Horizel Environment 1", the environment's light with and without the geometry in the
// way and its radiance along a direction; null when the host does not offer it (no
// environment). Looked up only by a render whose plane catches shadows or projects the
// ground, before its first frame; read by render threads.
extern const HzEnvironmentFuncs *environmentService;
void lookupEnvironmentService();

// The late service set: ten services, asked for in the order of the fields.
struct LateServices {
  const LWItemInfo *itemInfo = nullptr;            // "LW Item Info 3"
  const LWLightInfo *lightInfo = nullptr;          // "LW Light Info 3"
  const LWObjectInfo *objectInfo = nullptr;        // "LW Object Info 4"
  const LWTextureFuncs *textureFuncs = nullptr;    // "Texture Functions 3"
  const LWImageList *imageList = nullptr;          // "LW Image List 3"
  const LWVParmFuncs *vparmFuncs = nullptr;        // "LWVParmFuncs 2"
  const LWEnvelopeFuncs *envelopeFuncs = nullptr;  // "Animation Envelopes"
  const void *surfaceFuncs = nullptr;              // "Surface Functions 2" (kept, not read)
  const LWChannelInfo *channelInfo = nullptr;      // "Channel Info 2"
  const void *sceneObjects = nullptr;              // "Scene Objects 4" (kept, not read)

  bool anyFound() const;
  // Asks `global` for all ten services when none is held yet; once any service has been
  // found, the set never asks again, so services missing then stay missing.
  void lookup(GlobalFunc *global);
};

// The service names of the late set, in lookup order.
extern const char *const kLateServiceNames[10];

// Runs the late lookup through the host's global function on first need and returns the
// module-wide set. Cheap after the first success (one atomic load); until some service is
// found it returns an empty set, so render threads never read a set being written.
const LateServices &lookupLateServices();

}  // namespace horizel
