// Whether the tests are built with a sanitizer: HORIZEL_SANITIZED for AddressSanitizer or
// ThreadSanitizer (their runtimes keep the heap, and their shadow memory needs more address
// space than a test's cap on it leaves), HORIZEL_LEAK_SANITIZER for AddressSanitizer's leak
// checker. GCC says so with __SANITIZE_*__, clang with __has_feature.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HORIZEL_SANITIZED 1
#endif
#if __has_feature(address_sanitizer)
#define HORIZEL_LEAK_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HORIZEL_SANITIZED 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HORIZEL_LEAK_SANITIZER 1
#endif

namespace horizel::test {

#ifdef HORIZEL_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace horizel::test
