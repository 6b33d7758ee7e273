/*
 * Answers fog queries from the current host's scene through a record that mixes data and function
 * pointers. The type and flags are copied in by syncFogInfo, so they keep their last synced values
 * until it runs again. The distances, amounts and colour are looked up in the scene on each call,
 * at the time asked for.
 */
#include "host/services/info/fog_info_service.h"

#include "host/core/c_guard.h"
#include "host/core/host_state.h"
#include "host/services/standard_services.h"

namespace horizel::host {

namespace {

// Null when no host is current; the callers below then answer zero.
const Fog *currentFog() {
  HostState *host = HostState::current();
  return host ? &host->scene().fog : nullptr;
}

double minDist(LWTime time) {
  return guarded<double>(0.0, [&]() -> double {
    const Fog *fog = currentFog();
    return fog ? fog->minDistance.at(time) : 0.0;
  });
}
double maxDist(LWTime time) {
  return guarded<double>(0.0, [&]() -> double {
    const Fog *fog = currentFog();
    return fog ? fog->maxDistance.at(time) : 0.0;
  });
}
double minAmt(LWTime time) {
  return guarded<double>(0.0, [&]() -> double {
    const Fog *fog = currentFog();
    return fog ? fog->minAmount.at(time) : 0.0;
  });
}
double maxAmt(LWTime time) {
  return guarded<double>(0.0, [&]() -> double {
    const Fog *fog = currentFog();
    return fog ? fog->maxAmount.at(time) : 0.0;
  });
}
void color(LWTime time, LWDVector out) {
  guardedVoid([&] {
    const Fog *fog = currentFog();
    // Without a host the colour is written as zero, so the caller's array does not keep old
    // contents; a null array is skipped.
    if (out) (fog ? fog->color.at(time) : Vec3{}).store(out);
  });
}

struct FogInfoRecord : HostPart {
  LWFogInfo info{LWFOG_NONE, 0, minDist, maxDist, minAmt, maxAmt, color};
  bool synced = false;
};

void *resolveFogInfo() {
  HostState *host = HostState::current();
  if (!host) return nullptr;
  auto &record = host->part<FogInfoRecord>();
  // Fills the type before the record is first handed out, in case no frame refresh has run yet.
  if (!record.synced) syncFogInfo(*host);
  return &record.info;
}

}  // namespace

void syncFogInfo(HostState &host) {
  auto &record = host.part<FogInfoRecord>();
  record.info.type = host.scene().fog.type;
  record.info.flags = 0;
  record.synced = true;
}

void registerFogInfoService(ServiceRegistry &registry) {
  registry.addResolver(LWFOGINFO_GLOBAL, resolveFogInfo);
}

}  // namespace horizel::host
