// The edge of every function the host hands a plug-in (service functions, save and load
// state primitives, ray functions): no C++ exception may reach the plug-in's C code, so each
// runs its body through `guarded`, which turns any exception (std::bad_alloc included) into
// the function's documented failure result. A failure is never reported as success: where
// the result cannot tell (a void write to a save state), the failure is recorded where the
// caller looks (the state's completeness), and an error text is always given with a failure.
#pragma once

#include <utility>

namespace horizel::host {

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

}  // namespace horizel::host
