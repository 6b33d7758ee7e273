/*
 * Fetches host services by name and keeps the pointers for the module. lookupHostServices must run
 * first, because the environment and late lookups both take the global function it stores. The
 * late set is filled under a mutex and published through an atomic flag.
 */
#include "base/host_services.h"

#include <atomic>
#include <mutex>

namespace horizel {

HostServices hostServices;

void lookupHostServices(GlobalFunc *global) {
  hostServices.global = global;
  auto ask = [global](const char *name) { return global(name, GFUSE_TRANSIENT); };
  hostServices.itemInfo = static_cast<const LWItemInfo *>(ask(LWITEMINFO_GLOBAL));
  hostServices.lightInfo = static_cast<const LWLightInfo *>(ask(LWLIGHTINFO_GLOBAL));
  hostServices.sceneInfo = static_cast<const LWSceneInfo *>(ask(LWSCENEINFO_GLOBAL));
  hostServices.fogInfo = static_cast<const LWFogInfo *>(ask(LWFOGINFO_GLOBAL));
  hostServices.imageList = static_cast<const LWImageList *>(ask(LWIMAGELIST_GLOBAL));
}

const HzEnvironmentFuncs *environmentService = nullptr;

void lookupEnvironmentService() {
  GlobalFunc *global = hostServices.global;
  environmentService =
      global
          ? static_cast<const HzEnvironmentFuncs *>(global(HZENVIRONMENT_GLOBAL, GFUSE_TRANSIENT))
          : nullptr;
}

// LateServices::lookup casts its results by position, so a change of order here must be matched
// there.
const char *const kLateServiceNames[10] = {
    LWITEMINFO_GLOBAL,    LWLIGHTINFO_GLOBAL,  LWOBJECTINFO_GLOBAL,    LWTEXTUREFUNCS_GLOBAL,
    LWIMAGELIST_GLOBAL,   LWVPARMFUNCS_GLOBAL, LWENVELOPEFUNCS_GLOBAL, "Surface Functions 2",
    LWCHANNELINFO_GLOBAL, "Scene Objects 4"};

bool LateServices::anyFound() const {
  return itemInfo || lightInfo || objectInfo || textureFuncs || imageList || vparmFuncs ||
         envelopeFuncs || surfaceFuncs || channelInfo || sceneObjects;
}

void LateServices::lookup(GlobalFunc *global) {
  if (anyFound() || !global) return;
  const void *found[10];
  for (int i = 0; i < 10; ++i) found[i] = global(kLateServiceNames[i], GFUSE_TRANSIENT);
  itemInfo = static_cast<const LWItemInfo *>(found[0]);
  lightInfo = static_cast<const LWLightInfo *>(found[1]);
  objectInfo = static_cast<const LWObjectInfo *>(found[2]);
  textureFuncs = static_cast<const LWTextureFuncs *>(found[3]);
  imageList = static_cast<const LWImageList *>(found[4]);
  vparmFuncs = static_cast<const LWVParmFuncs *>(found[5]);
  envelopeFuncs = static_cast<const LWEnvelopeFuncs *>(found[6]);
  surfaceFuncs = found[7];
  channelInfo = static_cast<const LWChannelInfo *>(found[8]);
  sceneObjects = found[9];
}

namespace {
LateServices lateSet;
const LateServices emptySet;
std::atomic<bool> lateSetFound{false};
std::mutex lateSetMutex;  // only taken while no late service has been found yet
}  // namespace

const LateServices &lookupLateServices() {
  // Pairs with the release store below: a thread that sees true also sees all the pointers written
  // before it.
  if (lateSetFound.load(std::memory_order_acquire)) return lateSet;
  std::lock_guard<std::mutex> lock(lateSetMutex);
  // Another thread may have filled the set while this one waited; the mutex already orders the
  // two, so a relaxed load is enough.
  if (!lateSetFound.load(std::memory_order_relaxed)) {
    lateSet.lookup(hostServices.global);
    // While nothing is found the flag stays false, and the next call asks the host again.
    if (lateSet.anyFound()) lateSetFound.store(true, std::memory_order_release);
  }
  // Before success the caller gets the constant empty set, because a later call on another thread
  // may still write lateSet while the reference is in use.
  return lateSetFound.load(std::memory_order_relaxed) ? lateSet : emptySet;
}

}  // namespace horizel
