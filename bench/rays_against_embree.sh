#!/usr/bin/env bash
# Rays per second per thread of the reference scene's render against the same ray tree traced
# with Embree alone (build/bin/embree_ray_tree), alternately, at each thread count given
# (1 and 2 when none is). Builds nothing.
#
# usage: bench/rays_against_embree.sh [RUNS] [THREADS...]    (after ./scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
shift || true
threads=("$@")
[ ${#threads[@]} -gt 0 ] || threads=(1 2)
bin=build/bin
for program in horizel embree_ray_tree; do
  [ -x "$bin/$program" ] || { echo "no $bin/$program: build with ./scripts/build.sh" >&2; exit 1; }
done
python3 bench/tools/rays_against_embree.py "$runs" "$bin" bench/peer/spheres_plane.json \
  "${threads[@]}"
