#include "heap_usage.h"

#include <malloc.h>

#include "sanitizers.h"

#ifdef HORIZEL_SANITIZED
// The sanitizer runtimes' count of heap bytes in use (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#ifdef HORIZEL_LEAK_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace horizel::test {

size_t heapBytesInUse() {
#ifdef HORIZEL_SANITIZED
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
