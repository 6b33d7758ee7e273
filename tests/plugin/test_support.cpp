#include "test_support.h"

#include <cstdlib>
#include <new>

#include "module/activation.h"

namespace horizel::test {

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local bool failing = false;
}  // namespace

int activateHandler(HandlerRecords &records, GlobalFunc *global) {
  return horizel::activateHandler(LWVOLUMETRIC_VERSION, global, &records.handler, nullptr);
}

std::vector<LookupRecord> &recordedLookups() {
  static std::vector<LookupRecord> lookups;
  return lookups;
}

void *recordingGlobal(const char *serviceName, int useMode) {
  recordedLookups().push_back({serviceName ? serviceName : "", useMode});
  return horizel::host::hostGlobal(serviceName, useMode);
}

AllocationCounter::AllocationCounter() {
  allocations = 0;
  counting = true;
}
AllocationCounter::~AllocationCounter() {
  counting = false;
}
long AllocationCounter::count() const {
  return allocations;
}

AllocationFailure::AllocationFailure() {
  failing = true;
}
AllocationFailure::~AllocationFailure() {
  failing = false;
}

}  // namespace horizel::test

// Replaced global allocation: counts on threads inside an AllocationCounter scope and fails
// inside an AllocationFailure scope.
void *operator new(std::size_t size) {
  if (horizel::test::counting) ++horizel::test::allocations;
  if (horizel::test::failing) throw std::bad_alloc();
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
  return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  if (horizel::test::counting) ++horizel::test::allocations;
  if (horizel::test::failing) return nullptr;
  return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}

#include "cache/item_param_cache.h"
#include "plane_fixture.h"

namespace horizel::test {
void PlaneFixture::fillGlobalItemCacheNow() {
  fillGlobalItemCache(currentTime);
}
}  // namespace horizel::test
