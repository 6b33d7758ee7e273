// Shared helpers of the module's unit tests: the handler activated against a real host,
// a recording service lookup, an allocation counter and allocation failure.
#pragma once

#include <string>
#include <vector>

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

// Counts operator new calls on the calling thread while a scope is alive.
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter &) = delete;
  AllocationCounter &operator=(const AllocationCounter &) = delete;
  long count() const;
};

// Makes every operator new on the calling thread fail while a scope is alive: the throwing
// forms throw std::bad_alloc, the nothrow forms return null.
class AllocationFailure {
 public:
  AllocationFailure();
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure &) = delete;
  AllocationFailure &operator=(const AllocationFailure &) = delete;
};

}  // namespace horizel::test
