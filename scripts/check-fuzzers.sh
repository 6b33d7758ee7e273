#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz/), replays each target's seed corpus in
# fuzz/corpus/<target>/ and then fuzzes each target for a while, two at a time.
#
#   scripts/check-fuzzers.sh [SECONDS]      fuzz each target SECONDS seconds (default 60)
#   scripts/check-fuzzers.sh merge TARGET   minimise build-fuzz/work/TARGET into the seeds
#
# Inputs found while fuzzing go to build-fuzz/work/<target>/; a crashing input is written to
# build-fuzz/artifacts/<target>/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-check-deps.sh

targets=(fuzz_scene_file fuzz_module_load fuzz_obj fuzz_image)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

CC=clang CXX=clang++ cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DHORIZEL_SANITIZE=address,undefined -DHORIZEL_BUILD_FUZZERS=ON \
  -DHORIZEL_BUILD_TESTS=OFF -DHORIZEL_BUILD_BENCHMARKS=OFF
target_args=()
for t in "${targets[@]}"; do target_args+=(--target "$t"); done
cmake --build build-fuzz --parallel "$(nproc)" "${target_args[@]}"

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Inputs over 64 KiB add nothing the small ones do not reach, and a reader given a forged
# size must refuse it well within these limits.
options=(-max_len=65536 -rss_limit_mb=2048 -timeout=30 -print_final_stats=1)

if [ "${1:-}" = merge ]; then
  target="${2:?merge needs a target}"
  mkdir -p "fuzz/corpus/$target"
  exec "build-fuzz/bin/$target" "${options[@]}" -merge=1 "fuzz/corpus/$target" \
    "build-fuzz/work/$target"
fi
seconds="${1:-60}"

run() {  # TARGET: replays the seeds, then fuzzes from them
  local t="$1" log="build-fuzz/logs/$1.log"
  mkdir -p "build-fuzz/work/$t" "build-fuzz/artifacts/$t" build-fuzz/logs
  if ! "build-fuzz/bin/$t" "${options[@]}" -runs=0 "fuzz/corpus/$t" >"$log" 2>&1 ||
    ! "build-fuzz/bin/$t" "${options[@]}" -max_total_time="$seconds" \
      -artifact_prefix="build-fuzz/artifacts/$t/" "build-fuzz/work/$t" "fuzz/corpus/$t" \
      >>"$log" 2>&1; then
    tail -n 60 "$log"
    echo "check-fuzzers.sh: $t failed; its log is $log" >&2
    return 1
  fi
  echo "$t: $(grep -E '^stat::number_of_executed_units' "$log" | tail -n 1)"
}

status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for t in "${targets[@]:i:2}"; do
    run "$t" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
done
exit "$status"
