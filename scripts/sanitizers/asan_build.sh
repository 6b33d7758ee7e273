# Sourced by check-sanitizers.sh and check-fuzzers.sh: the AddressSanitizer and
# UndefinedBehaviorSanitizer build they share, build-asan/ (the `asan` preset of
# CMakePresets.json). It is made with clang, and all of the project's code carries
# libFuzzer's coverage, so that one build serves both the tests and the fuzz targets. Lightly
# optimised (-O1) with line tables only: stack traces stay readable at a fraction of the
# compile time of full debug information.

asan_build() {  # [TARGET...]: configures build-asan/ and builds the targets (all without any)
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --preset asan >/dev/null
  cmake --build --preset asan --parallel "$(nproc)" "${targets[@]}"
}

# Any report stops the program with a stack trace, so that a test or a fuzz run that only
# prints one still fails (the `asan` test preset sets the same for ctest). The leak checker
# does not follow __tls_get_addr (intercept_tls_get_addr=0): after a module with thread-local
# storage is unloaded, the loader reuses its slot and the checker's record of it points at
# memory that is no longer the module's, which crashed the checker's own tracer at exit
# ("Tracer caught signal 11" after a passing render test). Without it, a block that only
# dynamic thread-local storage points to would be reported as leaked, never hidden.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
