#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info).
# Arguments name the targets to build (for example `horizel`); without any, builds everything.
# Extra CMake settings can be passed in HORIZEL_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# shellcheck disable=SC2086
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${HORIZEL_CMAKE_ARGS:-}
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
