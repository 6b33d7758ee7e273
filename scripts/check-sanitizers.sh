#!/usr/bin/env bash
# Builds the project with sanitizers and runs its tests there:
#   build-asan/  AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer: every test;
#   build-tsan/  ThreadSanitizer: the tests that render or look items up on several threads.
# Any report fails the run. Arguments choose the builds (`asan`, `tsan`); without any, both.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-farm-deps.sh
./scripts/install-check-deps.sh
source scripts/sanitizers/asan_build.sh

builds=("$@")
((${#builds[@]})) || builds=(asan tsan)
jobs="$(nproc)"

# The tests that work on several threads at once: item parameter caches read while they are
# refilled, the glossy generator, texture records shared by threads, the renderer and its
# threads, and whole renders on two threads (in the process, and through the program, which
# takes every core).
threaded='^(ItemCache|GlossyRandom|Renderer|Threads|PiecesExact|WithheldServices|RenderCommand|MergeCommand|Interrupt)\.|^ContextTest\.Threads'

for build in "${builds[@]}"; do
  start=$SECONDS
  case "$build" in
    asan)
      asan_build
      ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 1200
      ;;
    tsan)
      generator=()
      command -v ninja >/dev/null && generator=(-G Ninja)
      # GCC: clang's ThreadSanitizer runtime defines operator new itself, which the tests'
      # counting allocator also does.
      cmake -S . -B build-tsan "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DHORIZEL_SANITIZE=thread -DHORIZEL_BUILD_BENCHMARKS=OFF >/dev/null
      # Only what the threaded tests run: the test programs, the program and the plug-in.
      cmake --build build-tsan --parallel "$jobs" --target module_tests host_tests e2e_tests \
        horizel horizel_plugin horizel_oiio
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 1200 \
        -R "$threaded"
      ;;
    *)
      echo "check-sanitizers.sh: unknown build '$build' (asan or tsan)" >&2
      exit 2
      ;;
  esac
  echo "check-sanitizers.sh: $build took $((SECONDS - start)) s"
done
