// What the heap holds, for tests that repeat work many times and check that nothing is left
// behind: the bytes in use, and (in a build with LeakSanitizer) a leak check that can be
// run in the middle of a test.
#pragma once

#include <cstddef>

namespace horizel::test {

// Bytes of heap memory allocated and not yet freed. In a sanitizer build, the sanitizer's
// own count (memory it keeps in quarantine is not in use); otherwise the C library's.
size_t heapBytesInUse();

// Runs LeakSanitizer now, printing what leaked; true when it found leaks. False when
// LeakSanitizer is not in the build.
bool leaksFoundNow();

}  // namespace horizel::test
