#!/usr/bin/env bash
# The cost of the module's plane against a host quad ground of the same surface in the same
# scene (bench/peer/spheres_plane.json vs spheres_quad.json), timed alternately.
#
# usage: bench/plane_vs_quad.sh [RUNS]    (after ./scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
bin=build/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bin/horizel" render bench/peer/spheres_plane.json -q -o "$out/plane.exr"
"$bin/horizel" render bench/peer/spheres_quad.json -q -o "$out/quad.exr"
echo "Same picture?"
"$bin/picture_diff" "$out/plane.exr" "$out/quad.exr" 0.005
python3 bench/tools/alternate.py "$runs" \
  plane "$bin/horizel render bench/peer/spheres_plane.json -q -o $out/p.png" \
  quad "$bin/horizel render bench/peer/spheres_quad.json -q -o $out/q.png"
