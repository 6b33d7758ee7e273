#!/usr/bin/env bash
# horizel against Blender's Cycles (Debian's blender) on one scene, cycles_balls.json: the
# module's grey plane and two Lambert balls, a red and a white, standing on it under the
# forest panorama, no lights. For each configuration, the mean colour of the ground and of
# each ball's upper and lower half in both renderers, their ratio, and each render's wall
# time:
#   - direct light: horizel's "backdrop" radiosity, Cycles with no bounce (light from the
#     panorama straight to the surface, geometry in the way);
#   - direct light with radiosity rays meeting the plane ("volumetrics": true), and one
#     bounce ("montecarlo", 1 bounce) against Cycles with one diffuse bounce: each only where
#     this build of horizel takes those keys (it says so where it refuses them);
#   - a control: horizel with the plane replaced by a large quad, which radiosity rays meet
#     as geometry, against Cycles with no bounce: the scenes match where these agree.
# First it checks that the panorama and the camera are turned alike in both: the bare
# panorama through the scene's camera and through one looking up at its brightest spot.
# Regions are found from horizel's position and coverage passes (cycles_regions.py).
# Not part of the test suite.
#
# usage: bench/peer/cycles_compare.sh [CYCLES_SAMPLES]   (default 4096; after a build, which
#        the program is taken from: build/bin/horizel, or $HORIZEL; installs Blender if needed)
set -euo pipefail
cd "$(dirname "$0")/../.."
samples=${1:-4096}
./bench/peer/cycles_setup.sh
horizel=${HORIZEL:-build/bin/horizel}
peer=bench/peer
scene=$peer/cycles_balls.json
py=/usr/bin/python3 # Debian's, which has OpenImageIO's module
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs a command with its output in $out/LOG.log, leaving its wall seconds in $secs; returns
# the command's status.
timed() {
  local log=$1 t0 t1 status=0
  shift
  t0=$(date +%s%N)
  "$@" >"$out/$log.log" 2>&1 || status=$?
  t1=$(date +%s%N)
  secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", (b - a) / 1e9 }')
  return $status
}
# The same, showing the output and stopping the script when the command fails.
must() {
  timed "$@" || {
    cat "$out/$1.log" >&2
    exit 1
  }
}
cycles() { # SCENE OUT BOUNCES SAMPLES
  must "cycles-$(basename "$2" .exr)" blender -b --factory-startup \
    --python "$peer/cycles_scene.py" -- "$@"
}
times=()

echo "Cores: $(nproc) (both renderers use every core)"
echo "Blender: $(blender --version 2>/dev/null | head -1), Cycles on the CPU, $samples samples"
$py -c 'import json, sys; s = json.load(open(sys.argv[1]))
print("horizel: %d samples, %d radiosity rays" % (s["render"]["samples"], s["radiosity"]["rays"]))' \
  $scene
echo

echo "Same panorama and camera?"
for kind in sky sky-up; do
  $py $peer/cycles_variants.py $scene $kind "$out/$kind.json"
  must "horizel-$kind" "$horizel" render "$out/$kind.json" -q -o "$out/h-$kind.exr"
  cycles "$out/$kind.json" "$out/c-$kind.exr" 0 16
  echo -n "  $kind:"
  $py $peer/cycles_regions.py --same "$out/h-$kind.exr" "$out/c-$kind.exr" || {
    echo "The two renderers do not see the panorama alike: no comparison." >&2
    exit 1
  }
done
echo

# Masks: one sample, so that each pixel's position is that of its centre.
must horizel-passes "$horizel" render $scene -q --samples 1 --passes position,coverage \
  -o "$out/passes.exr"

must horizel-direct "$horizel" render $scene -q -o "$out/h-direct.exr"
times+=("horizel, direct light: $secs s")
cycles $scene "$out/c-direct.exr" 0 "$samples"
times+=("Cycles, no bounce: $secs s")
$py $peer/cycles_regions.py $scene "$out/passes.exr" "$out/h-direct.exr" "$out/c-direct.exr" \
  "Direct light: horizel \"backdrop\" radiosity against Cycles with no bounce"
echo

# A configuration horizel may not know yet: renders it, or says that horizel refuses it.
# Leaves the picture in $out/h-KIND.exr and returns 0, or returns 1 when refused.
try_horizel() { # KIND TITLE
  $py $peer/cycles_variants.py $scene "$1" "$out/$1.json"
  local status=0
  timed "horizel-$1" "$horizel" render "$out/$1.json" -q -o "$out/h-$1.exr" || status=$?
  if ((status == 2)) && grep -q 'radiosity' "$out/horizel-$1.log"; then
    echo "$2: this horizel refuses the scene, so it is not compared:"
    grep 'radiosity' "$out/horizel-$1.log" | sed 's/^/  /'
    echo
    return 1
  elif ((status != 0)); then
    cat "$out/horizel-$1.log" >&2
    exit 1
  fi
  times+=("horizel, $2: $secs s")
}

if try_horizel rays-meet "direct light, radiosity rays meeting the plane"; then
  $py $peer/cycles_regions.py $scene "$out/passes.exr" "$out/h-rays-meet.exr" "$out/c-direct.exr" \
    "Direct light, radiosity rays meeting the plane: horizel against Cycles with no bounce"
  echo
fi

if try_horizel one-bounce "one bounce"; then
  cycles $scene "$out/c-one-bounce.exr" 1 "$samples"
  times+=("Cycles, one bounce: $secs s")
  $py $peer/cycles_regions.py $scene "$out/passes.exr" "$out/h-one-bounce.exr" \
    "$out/c-one-bounce.exr" "One bounce: horizel \"montecarlo\" radiosity against Cycles with one diffuse bounce"
  echo
fi

$py $peer/cycles_variants.py $scene quad "$out/quad.json"
must horizel-quad "$horizel" render "$out/quad.json" -q -o "$out/h-quad.exr"
times+=("horizel, direct light, a quad for the ground: $secs s")
$py $peer/cycles_regions.py $scene "$out/passes.exr" "$out/h-quad.exr" "$out/c-direct.exr" \
  "Control: horizel with a quad for the ground (radiosity rays meet it) against Cycles with no bounce"
echo

echo "Wall time of each render (Cycles' includes Blender's start and scene set-up):"
printf '  %s\n' "${times[@]}"
