// The edge of every callback the host calls: no C++ exception may reach the host's C code,
// so each callback runs its body through `guarded`, which turns any exception (including
// std::bad_alloc) into the callback's failure result.
//
// A callback whose interface answers an error text, where null means success (save, load,
// copy, newTime, init), is guarded with `kErrorText`: a failure answers a text saying what
// failed ("out of memory" for std::bad_alloc), never null. Any other callback names its
// documented failure value: a null instance, the activation's failure code, an opacity of 1;
// a callback without a result just returns.
#pragma once

#include <new>
#include <utility>

#include "lwsdk.h"

namespace horizel {

inline constexpr const char *kOutOfMemoryText = "out of memory";
inline constexpr const char *kFailureText = "the plane module failed unexpectedly";

// The failure result of a callback that answers an error text.
struct ErrorText {};
inline constexpr ErrorText kErrorText{};

// The error text for the exception being handled; to be called inside a catch block only.
inline LWError failureText() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    return kOutOfMemoryText;
  } catch (...) {
    return kFailureText;
  }
}

template <class F>
LWError guarded(ErrorText, F &&body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return failureText();
  }
}

template <class R, class F>
R guarded(R onFailure, F &&body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return onFailure;
  }
}

template <class F>
void guardedVoid(F &&body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace horizel
