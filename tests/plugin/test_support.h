// Shared helpers of the module's unit tests: the handler activated against a real host,
// a recording service lookup; allocation_counter.h counts and fails allocations.
#pragma once

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "host/host.h"
#include "lwsdk.h"

namespace horizel::test {

// The host-side records of one handler activation.
struct HandlerRecords {
  LWInstanceFuncs inst{};
  LWItemFuncs item{};
  LWRenderFuncs rend{};
  LWVolumetricHandler handler{};
  HandlerRecords() {
    handler.inst = &inst;
    handler.item = &item;
    handler.rend = &rend;
  }
};

// Activates the module's handler with `global` (the real host's by default), so that the
// module's rendering services point at the current host. Returns the activation result.
int activateHandler(HandlerRecords &records, GlobalFunc *global = horizel::host::hostGlobal);

// A GlobalFunc that records every (name, use mode) it is asked and answers from the real
// host's current registry.
struct LookupRecord {
  std::string name;
  int useMode;
};
void *recordingGlobal(const char *serviceName, int useMode);
std::vector<LookupRecord> &recordedLookups();

}  // namespace horizel::test
