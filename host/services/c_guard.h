// The edge of a C service function: no C++ exception may reach the caller, so each service
// function runs its body through `guarded`, which turns any exception into the function's
// documented failure result.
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
