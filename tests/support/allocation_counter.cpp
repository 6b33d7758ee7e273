/*
 * Replaces global new and delete with malloc and free, steered by per-thread state that the scope
 * objects switch on and off. A throwing or nothrow new counts first and then asks whether to fail,
 * so failed requests are counted too. Scopes of one kind do not nest: the inner one resets the
 * shared number, and its end switches the mode off.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace horizel::test {

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local bool failing = false;
thread_local long allowedBeforeFailing = 0;

// True when this allocation is to fail.
bool failsNow() {
  if (!failing) return false;
  // With 2 allowed, two requests pass and the third and later ones fail until the scope ends.
  if (allowedBeforeFailing > 0) {
    --allowedBeforeFailing;
    return false;
  }
  return true;
}
}  // namespace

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

AllocationFailure::AllocationFailure(long allowed) {
  allowedBeforeFailing = allowed;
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
  if (horizel::test::failsNow()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a failure.
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
  // Forwarding leaves the counting to the single form, so an array counts once.
  return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  if (horizel::test::counting) ++horizel::test::allocations;
  if (horizel::test::failsNow()) return nullptr;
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
