/*
 * Connects tests to the host: activation fills the caller's records, and the recording lookup logs
 * each request before the real host answers it.
 */
#include "test_support.h"

#include "module/activation.h"

namespace horizel::test {

int activateHandler(HandlerRecords &records, GlobalFunc *global) {
  return horizel::activateHandler(LWVOLUMETRIC_VERSION, global, &records.handler, nullptr);
}

std::vector<LookupRecord> &recordedLookups() {
  static std::vector<LookupRecord> lookups;
  return lookups;
}

void *recordingGlobal(const char *serviceName, int useMode) {
  // A null name is logged as an empty string, since std::string cannot be built from null.
  recordedLookups().push_back({serviceName ? serviceName : "", useMode});
  return horizel::host::hostGlobal(serviceName, useMode);
}

}  // namespace horizel::test

#include "cache/item_param_cache.h"
#include "plane_fixture.h"
#include "render/frame_time.h"

namespace horizel::test {
void PlaneFixture::fillGlobalItemCacheNow() {
  fillGlobalItemCache(currentTime);
}
}  // namespace horizel::test
