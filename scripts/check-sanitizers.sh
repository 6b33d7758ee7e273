#!/usr/bin/env bash
# Builds the project with sanitizers and runs its tests there:
#   build-asan/  AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer: every test;
#   build-tsan/  ThreadSanitizer: the tests that render or look items up on several threads.
# Any report fails the run. Arguments choose the builds (`asan`, `tsan`); without any, both.
# Each build is optimised lightly (-O1) with line tables only, which keeps stack traces
# readable at a fraction of the compile time of full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-farm-deps.sh
./scripts/install-check-deps.sh

builds=("$@")
((${#builds[@]})) || builds=(asan tsan)

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
jobs="$(nproc)"
suppressions="$PWD/scripts/sanitizers"

configure_and_build() {  # DIR SANITIZERS
  cmake -S . -B "$1" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DHORIZEL_SANITIZE="$2" -DHORIZEL_BUILD_BENCHMARKS=OFF
  cmake --build "$1" --parallel "$jobs"
}

# Stop at the first report, with a stack trace; a test that only prints one still fails.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

for build in "${builds[@]}"; do
  start=$SECONDS
  case "$build" in
    asan)
      configure_and_build build-asan address,undefined
      ASAN_OPTIONS="detect_leaks=1" \
        LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
        ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 1200
      ;;
    tsan)
      configure_and_build build-tsan thread
      # Item parameter caches read while refilled, render threads, and whole renders on two
      # threads (in the process, and through the program, which takes every core).
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp" \
        ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 1200 \
        -R '^(ItemCache|GlossyRandom|Renderer|Threads|PiecesExact|WithheldServices|RenderCommand|MergeCommand|Interrupt)\.'
      ;;
    *)
      echo "check-sanitizers.sh: unknown build '$build' (asan or tsan)" >&2
      exit 2
      ;;
  esac
  echo "check-sanitizers.sh: $build took $((SECONDS - start)) s"
done
