// Memory that one render thread writes on every ray, kept on cache lines of its own: two
// threads writing neighbouring bytes would otherwise take the line from each other at every
// write, whichever heap or arena the bytes came from.
#pragma once

#include <cstddef>
#include <new>

namespace horizel::host {

inline constexpr std::size_t kCacheLine = 64;

// An allocator of whole cache lines, for the buffers of per-thread containers.
template <class T>
struct CacheLineAllocator {
  using value_type = T;
  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U> &) {}

  T *allocate(std::size_t n) {
    const std::size_t bytes = (n * sizeof(T) + kCacheLine - 1) / kCacheLine * kCacheLine;
    return static_cast<T *>(::operator new (bytes, std::align_val_t{kCacheLine}));
  }
  void deallocate(T *p, std::size_t) { ::operator delete (p, std::align_val_t{kCacheLine}); }

  template <class U>
  bool operator==(const CacheLineAllocator<U> &) const {
    return true;
  }
};

}  // namespace horizel::host
