/*
 * Asks the host for its services by name and keeps most of the answers in the one record
 * hostServices. lookupHostServices stores the host's global function there, and the late, channel
 * and Horizel lookups go through that stored pointer, so they find nothing before it is set. The
 * late members are filled under a mutex and shown through an atomic flag, so callers get either a
 * record of nulls or the finished one. The Horizel lookups return their answer and store nothing.
 */
#include "base/host_services.h"

#include <atomic>
#include <mutex>

namespace horizel {

HostServices hostServices;

namespace {

const void *ask(GlobalFunc *global, const char *name) {
  return global(name, GFUSE_TRANSIENT);
}

}  // namespace

// A repeated call overwrites these members, with null where the host gives no answer, but leaves
// the late members and their found flag as they are.
void lookupHostServices(GlobalFunc *global) {
  hostServices.global = global;
  hostServices.itemInfo = static_cast<const LWItemInfo *>(ask(global, LWITEMINFO_GLOBAL));
  hostServices.lightInfo = static_cast<const LWLightInfo *>(ask(global, LWLIGHTINFO_GLOBAL));
  hostServices.sceneInfo = static_cast<const LWSceneInfo *>(ask(global, LWSCENEINFO_GLOBAL));
  hostServices.fogInfo = static_cast<const LWFogInfo *>(ask(global, LWFOGINFO_GLOBAL));
  hostServices.imageList = static_cast<const LWImageList *>(ask(global, LWIMAGELIST_GLOBAL));
}

const char *const kLateServiceNames[10] = {
    LWITEMINFO_GLOBAL,    LWLIGHTINFO_GLOBAL,  LWOBJECTINFO_GLOBAL,    LWTEXTUREFUNCS_GLOBAL,
    LWIMAGELIST_GLOBAL,   LWVPARMFUNCS_GLOBAL, LWENVELOPEFUNCS_GLOBAL, "Surface Functions 2",
    LWCHANNELINFO_GLOBAL, "Scene Objects 4"};

void lookupLateSet(HostServices &services, bool &found) {
  GlobalFunc *global = services.global;
  if (found || !global) return;
  // All answers are collected before anything is stored, so a round without a single answer leaves
  // the record untouched and a later call asks again.
  const void *answers[10];
  bool any = false;
  for (int i = 0; i < 10; ++i) {
    answers[i] = ask(global, kLateServiceNames[i]);
    any = any || answers[i];
  }
  if (!any) return;
  // 0, 1 and 4 are the activation's members; 7 and 9 are read by nothing.
  services.objectInfo = static_cast<const LWObjectInfo *>(answers[2]);
  // The indices are positions in kLateServiceNames, so reordering the names means changing them
  // here too: answers[3] is the reply to LWTEXTUREFUNCS_GLOBAL.
  services.textureFuncs = static_cast<const LWTextureFuncs *>(answers[3]);
  services.vparmFuncs = static_cast<const LWVParmFuncs *>(answers[5]);
  services.envelopeFuncs = static_cast<const LWEnvelopeFuncs *>(answers[6]);
  services.channelInfo = static_cast<const LWChannelInfo *>(answers[8]);
  found = true;
}

namespace {
const HostServices noServices;
std::atomic<bool> lateSetFound{false};
bool lateSetAnswered = false;  // lookupLateSet's flag; only read and written under the lock
std::mutex lateSetMutex;       // only taken while no late service has been found yet
}  // namespace

const HostServices &lookupLateServices() {
  if (lateSetFound.load(std::memory_order_acquire)) return hostServices;
  std::lock_guard<std::mutex> lock(lateSetMutex);
  // Another thread may have finished the lookup while this one waited for the lock. The lock
  // already orders the memory, so a relaxed load is enough.
  if (!lateSetFound.load(std::memory_order_relaxed)) {
    lookupLateSet(hostServices, lateSetAnswered);
    // Set after the members are written: the release pairs with the acquire loads, so a thread
    // that sees true also sees the members.
    if (lateSetAnswered) lateSetFound.store(true, std::memory_order_release);
  }
  return lateSetFound.load(std::memory_order_relaxed) ? hostServices : noServices;
}

const HostServices &lateServices() {
  return lateSetFound.load(std::memory_order_acquire) ? hostServices : noServices;
}

const char *const kChannelServiceNames[3] = {LWVPARMFUNCS_GLOBAL, LWENVELOPEFUNCS_GLOBAL,
                                             LWTEXTUREFUNCS_GLOBAL};

void lookupChannelSet(GlobalFunc *global, bool &found) {
  if (found || !global) return;
  // The call stands left of the || so that an earlier answer does not short-circuit the remaining
  // names.
  for (const char *name : kChannelServiceNames) found = ask(global, name) || found;
}

namespace {
bool channelSetFound = false;  // written by channel construction, on the host's main thread
}  // namespace

void lookupChannelServices() {
  lookupChannelSet(hostServices.global, channelSetFound);
}

const LWXPanelFuncs *lookupPanelService(GlobalFunc *global) {
  // A null global also clears a panel service found earlier.
  hostServices.panelFuncs =
      global ? static_cast<const LWXPanelFuncs *>(ask(global, LWXPANELFUNCS_GLOBAL)) : nullptr;
  return hostServices.panelFuncs;
}

const HzPassesFuncs *askPassesService() {
  GlobalFunc *global = hostServices.global;
  const auto *found =
      global ? static_cast<const HzPassesFuncs *>(ask(global, HZPASSES_GLOBAL)) : nullptr;
  // A service that asks for nothing, or cannot take a report, is as good as none.
  return found && found->wanted && found->report ? found : nullptr;
}

const HzEnvironmentFuncs *askEnvironmentService() {
  GlobalFunc *global = hostServices.global;
  return global ? static_cast<const HzEnvironmentFuncs *>(ask(global, HZENVIRONMENT_GLOBAL))
                : nullptr;
}

const HzGroundLightFuncs *askGroundLightService() {
  GlobalFunc *global = hostServices.global;
  const auto *found =
      global ? static_cast<const HzGroundLightFuncs *>(ask(global, HZGROUNDLIGHT_GLOBAL)) : nullptr;
  // Both functions must be present; a record with only one of them counts as no service.
  return found && found->irradiance && found->plate ? found : nullptr;
}

}  // namespace horizel
