#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in the sanitizer build (build-asan/, shared with
# check-sanitizers.sh), replays each target's seeds in fuzz/corpus/<target>/ and then fuzzes
# each target for a while, two at a time.
#
#   scripts/check-fuzzers.sh [SECONDS [TARGET...]]  fuzz each target SECONDS s (default 60)
#   scripts/check-fuzzers.sh merge TARGET           fold build-asan/fuzz/work/TARGET into the seeds
#
# Inputs found while fuzzing go to build-asan/fuzz/work/<target>/; a crashing input is
# written to build-asan/fuzz/artifacts/<target>/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-check-deps.sh
source scripts/sanitizers/asan_build.sh

all=(fuzz_scene_file fuzz_module_load fuzz_obj fuzz_image)
out=build-asan/fuzz
# Inputs over 64 KiB add nothing the small ones do not reach, and a reader given a forged
# size must refuse it well within these limits.
options=(-max_len=65536 -rss_limit_mb=2048 -timeout=30 -print_final_stats=1)

if [ "${1:-}" = merge ]; then
  target="${2:?merge needs a target}"
  asan_build "$target"
  mkdir -p "fuzz/corpus/$target"
  exec "build-asan/bin/$target" "${options[@]}" -merge=1 "fuzz/corpus/$target" "$out/work/$target"
fi
seconds="${1:-60}"
targets=("${@:2}")
((${#targets[@]})) || targets=("${all[@]}")
asan_build "${targets[@]}"

run() {  # TARGET: replays the seeds, then fuzzes from them
  local t="$1" log="$out/logs/$1.log"
  mkdir -p "$out/work/$t" "$out/artifacts/$t" "$out/logs"
  if ! "build-asan/bin/$t" "${options[@]}" -runs=0 "fuzz/corpus/$t" >"$log" 2>&1 ||
    ! "build-asan/bin/$t" "${options[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$out/artifacts/$t/" "$out/work/$t" "fuzz/corpus/$t" >>"$log" 2>&1; then
    tail -n 60 "$log"
    echo "check-fuzzers.sh: $t failed; its log is $log" >&2
    return 1
  fi
  echo "$t: $(grep -E '^stat::number_of_executed_units' "$log" | tail -n 1 | tr -s ' ')" \
    "in $seconds s, $(ls "$out/work/$t" | wc -l) new inputs kept"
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
