// The host services the module holds, in one record, and the lookups that fill it. Every
// service is asked for by name through the host's global function with use mode
// GFUSE_TRANSIENT; a member is null when the host lacks the service, and each user decides
// what a missing service means.
//
// Some names are asked for by two lookups (item and light info and the image list by the
// activation and the late lookup; the variant parameter, envelope and texture functions by
// the late lookup and the channels'). A host answers such a service with the same record
// every time, so each is kept once: every lookup still asks for all its names, in its order
// (the host sees the questions it always saw), and keeps only the members that are its own.
#pragma once

#include "hzpasses.h"
#include "lwsdk.h"

namespace horizel {

struct HostServices {
  GlobalFunc *global = nullptr;  // the handler activation's, kept for the lookups after it

  // Handler activation (lookupHostServices), for rendering; written only on the host's main
  // thread, outside a render, and read by every render thread.
  const LWItemInfo *itemInfo = nullptr;    // "LW Item Info 3"
  const LWLightInfo *lightInfo = nullptr;  // "LW Light Info 3"
  const LWSceneInfo *sceneInfo = nullptr;  // "LW Scene Info 3"
  const LWFogInfo *fogInfo = nullptr;      // "LW Fog Info"
  const LWImageList *imageList = nullptr;  // "LW Image List 3"

  // The late lookup (lookupLateServices); read only through lateServices() or
  // lookupLateServices(), which show them once the lookup has found a service.
  const LWObjectInfo *objectInfo = nullptr;        // "LW Object Info 4"
  const LWTextureFuncs *textureFuncs = nullptr;    // "Texture Functions 3"
  const LWVParmFuncs *vparmFuncs = nullptr;        // "LWVParmFuncs 2"
  const LWEnvelopeFuncs *envelopeFuncs = nullptr;  // "Animation Envelopes"
  const LWChannelInfo *channelInfo = nullptr;      // "Channel Info 2"

  // Interface activation: the panel service the options panel is built with.
  const LWXPanelFuncs *panelFuncs = nullptr;  // "LWXPanel"

  // A render's (module/render_services.h): found when its first plane's render begins and
  // forgotten when its last plane's render ends; read by render threads.
  const HzPassesFuncs *passes = nullptr;            // "Horizel Passes 1"
  const HzEnvironmentFuncs *environment = nullptr;  // "Horizel Environment 1"
  const HzGroundLightFuncs *groundLight = nullptr;  // "Horizel Ground Light 1"
};

// The module's services.
extern HostServices hostServices;

// Handler activation: stores `global` and looks up the five rendering services in the order
// of the record, storing every result null or not.
void lookupHostServices(GlobalFunc *global);

// The late set's ten names, in lookup order. Five of them are kept by the late lookup; item
// info, light info and the image list are the activation's, and "Surface Functions 2" and
// "Scene Objects 4" are asked for but read by nothing.
extern const char *const kLateServiceNames[10];

// The late lookup into `services`, through services.global: unless `found`, asks for the
// ten names in order and, when any of them answers, sets `found` and stores the five members
// that are the late lookup's own. Once `found`, it never asks again, so services missing
// then stay missing.
void lookupLateSet(HostServices &services, bool &found);

// Runs the module-wide late lookup (into hostServices) on first need and returns the
// services. Cheap after the first success (one atomic load); until a service is found it
// returns a record of nulls, so render threads never read members being written.
const HostServices &lookupLateServices();

// The same without a lookup: the services once the late lookup has found one, nulls before.
const HostServices &lateServices();

// The channels' three names ("LWVParmFuncs 2", "Animation Envelopes", "Texture Functions
// 3"), in lookup order.
extern const char *const kChannelServiceNames[3];

// The channels' lookup through `global`: unless `found`, asks for the three names in order
// and sets `found` when any answers; never asks again once found, also when one was
// missing. It keeps nothing: channels read the late lookup's members of the same names.
void lookupChannelSet(GlobalFunc *global, bool &found);

// Runs the module-wide channel lookup through hostServices.global (by every channel made).
void lookupChannelServices();

// Interface activation: looks up "LWXPanel" through `global` (null: none) into
// hostServices.panelFuncs and returns it.
const LWXPanelFuncs *lookupPanelService(GlobalFunc *global);

// Horizel's own services of a render (sdk/hzpasses.h, sdk/hzenvironment.h), asked for
// through hostServices.global and returned, not stored: "Horizel Passes 1" (null also for a
// record that asks for nothing or cannot take a report) and "Horizel Environment 1".
const HzPassesFuncs *askPassesService();
const HzEnvironmentFuncs *askEnvironmentService();
// "Horizel Ground Light 1" (sdk/hzgroundlight.h), asked for as the others; null also for a
// record without its functions.
const HzGroundLightFuncs *askGroundLightService();

}  // namespace horizel
