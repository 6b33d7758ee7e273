// The edge of every callback the host calls: no C++ exception may reach the host's C code,
// so each callback runs its body through `guarded`, which turns any exception (including
// std::bad_alloc) into the callback's documented result: a null error text, null instance,
// the activation's failure code or an opacity of 1.
#pragma once

#include <utility>

namespace horizel {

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
