#!/usr/bin/env bash
# Configures and builds into build/ with a preset of CMakePresets.json: `release` (the
# default: optimised with debug information, link-time optimisation with GCC, benchmarks) or
# `developer` (no link-time optimisation, no benchmarks: quicker builds while working),
# chosen with HORIZEL_PRESET. Arguments name the targets to build (for example `horizel`);
# without any, builds everything. Extra CMake settings can be passed in HORIZEL_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${HORIZEL_PRESET:-release}"
# shellcheck disable=SC2086
cmake --preset "$preset" ${HORIZEL_CMAKE_ARGS:-}
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build --preset "$preset" --parallel "$(nproc)" "${targets[@]}"
