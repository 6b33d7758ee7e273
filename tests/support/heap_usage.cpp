#include "heap_usage.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HORIZEL_SANITIZED_HEAP 1
#endif
#if __has_feature(address_sanitizer)
#define HORIZEL_LEAK_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HORIZEL_SANITIZED_HEAP 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HORIZEL_LEAK_SANITIZER 1
#endif

#ifdef HORIZEL_SANITIZED_HEAP
// The sanitizer runtimes' count of heap bytes in use (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#ifdef HORIZEL_LEAK_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace horizel::test {

size_t heapBytesInUse() {
#ifdef HORIZEL_SANITIZED_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;  // in arenas, and in blocks mapped of their own
#endif
}

bool leaksFoundNow() {
#ifdef HORIZEL_LEAK_SANITIZER
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

}  // namespace horizel::test
