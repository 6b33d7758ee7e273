#!/usr/bin/env bash
# Writes what the program shows of every example scene into one folder, so that two builds
# (before and after a change that must keep behaviour) can be compared file by file:
#   bench/tools/behaviour_snapshot.sh OUT          # with this checkout's build/
#   diff -r before/ after/ && echo same            # or cmp each file
# For each example: the picture as EXR (exact floats) and PNG, the picture with alpha and
# every render pass, a piece of it, the scene written back (--save-scene), the module's saved
# data in both encodings (bench/tools/saved_data), the options panel (`horizel panel`) and
# whatever the program printed. One render thread, so that blurred reflections and occlusion
# draw the same random numbers in both builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
bin="$root/build/bin"
# The program, the plug-in and the saved-data tool, made current (a build with benchmarks:
# scripts/build.sh, or a developer build with -DHORIZEL_BUILD_BENCHMARKS=ON).
cmake --build "$root/build" --target horizel horizel_plugin saved_data >/dev/null ||
  { echo "behaviour_snapshot: build/ cannot build horizel, its plug-in and saved_data" >&2; exit 2; }
# --save-scene rewrites file names for the folder it writes to: a folder inside the checkout,
# so that two checkouts save the same text.
saved="$root/build/snapshot_saved"
mkdir -p "$saved"
all_passes="depth,normal,position,albedo,shadow,reflection,coverage"
snapshot_one() {
  local scene="$1" name
  name="$(basename "$scene" .json)"
  local small=(--width 96 --height 54 --samples 2 --threads 1 --quiet)
  {
    "$bin/horizel" render "$scene" "${small[@]}" -o "$out/$name.exr" \
      --save-scene "$saved/$name.json"
    "$bin/horizel" render "$scene" "${small[@]}" -o "$out/$name.png"
    "$bin/horizel" render "$scene" "${small[@]}" --alpha --passes "$all_passes" \
      -o "$out/${name}_passes.exr"
    "$bin/horizel" render "$scene" "${small[@]}" --passes "$all_passes" --tile 2/3 \
      -o "$out/${name}_piece.exr"
    "$bin/horizel" panel "$scene" > "$out/${name}_panel.txt"
    "$bin/saved_data" "$scene" "$bin/horizel.p" > "$out/${name}_data.txt"
  } 2> "$out/${name}_stderr.txt" || echo "exit $?" >> "$out/${name}_stderr.txt"
  mv "$saved/$name.json" "$out/${name}_saved.json" 2>/dev/null || true
  # Messages name files by their place in the checkout: the checkout's own folder left out.
  sed -i "s#$root/##g" "$out/${name}_stderr.txt"
}
export -f snapshot_one
export bin out saved root all_passes
ls "$root"/examples/*.json | xargs -P "$(nproc)" -I{} bash -c 'snapshot_one {}'
"$bin/horizel" render --width 96 --height 54 --threads 1 --quiet -o "$out/builtin.exr"
"$bin/horizel" panel > "$out/builtin_panel.txt"
echo "behaviour_snapshot: $(ls "$out" | wc -l) files in $out"
