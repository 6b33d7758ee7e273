#!/usr/bin/env bash
# The reference scene of spheres on a reflective ground, rendered by horizel (with the
# module's plane) and by POV-Ray from the equivalent spheres.pov, 1280x720, one sample, two
# threads, no anti-aliasing. Checks that both are the same picture (mean absolute difference
# of the linear pixels under 0.005), then times both alternately and prints the median ratio.
#
# usage: bench/peer/compare.sh [RUNS]    (after ./scripts/build.sh; installs POV-Ray if needed)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}
./bench/peer/setup.sh
bin=build/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pov="povray +Ibench/peer/spheres.pov +W1280 +H720 -A +WT2 -D -V -GA"

"$bin/horizel" render bench/peer/spheres_plane.json -q -o "$out/horizel.exr"
$pov +FE +O"$out/pov.exr" 2>/dev/null
echo "Same picture?"
"$bin/picture_diff" "$out/horizel.exr" "$out/pov.exr" 0.005

echo "Time, $runs runs each, alternating:"
python3 bench/tools/alternate.py "$runs" \
  horizel "$bin/horizel render bench/peer/spheres_plane.json -q -o $out/h.png" \
  povray "$pov +FN +O$out/p.png"
