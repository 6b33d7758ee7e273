#!/usr/bin/env bash
# Builds the project with sanitizers (the presets of CMakePresets.json) and runs its tests:
#   build-asan/  AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer: every test;
#   build-tsan/  ThreadSanitizer: the tests labelled `threaded` (tests/CMakeLists.txt gives the
#                label to the test files that render or look items up on several threads).
# Any report fails the run (but the two kinds scripts/sanitizers/tsan_suppressions.txt
# explains). Arguments choose the builds (`asan`, `tsan`); without any, both.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-farm-deps.sh
./scripts/install-check-deps.sh
./scripts/install-example-deps.sh
source scripts/sanitizers/asan_build.sh

builds=("$@")
((${#builds[@]})) || builds=(asan tsan)
jobs="$(nproc)"

for build in "${builds[@]}"; do
  start=$SECONDS
  case "$build" in
    asan)
      asan_build
      ctest --preset asan --parallel "$jobs"
      ;;
    tsan)
      cmake --preset tsan >/dev/null
      cmake --build --preset tsan --parallel "$jobs"
      ctest --preset tsan --parallel "$jobs"
      ;;
    *)
      echo "check-sanitizers.sh: unknown build '$build' (asan or tsan)" >&2
      exit 2
      ;;
  esac
  echo "check-sanitizers.sh: $build took $((SECONDS - start)) s"
done
