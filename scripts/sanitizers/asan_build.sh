# Sourced by check-sanitizers.sh and check-fuzzers.sh: the AddressSanitizer and
# UndefinedBehaviorSanitizer build they share, in build-asan/. It is made with clang, and all of
# the project's code carries libFuzzer's coverage, so that one build serves both the tests
# and the fuzz targets. Lightly optimised (-O1) with line tables only: stack traces stay
# readable at a fraction of the compile time of full debug information.

asan_build() {  # [TARGET...]: configures build-asan/ and builds the targets (all without any)
  local generator=() targets=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  for t in "$@"; do targets+=(--target "$t"); done
  CC=clang CXX=clang++ cmake -S . -B build-asan "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DHORIZEL_SANITIZE=address,undefined -DHORIZEL_BUILD_FUZZERS=ON \
    -DHORIZEL_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-asan --parallel "$(nproc)" "${targets[@]}"
}

# Any report stops the program with a stack trace, so that a test or a fuzz run that only
# prints one still fails.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
