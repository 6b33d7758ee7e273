#!/usr/bin/env bash
# Runs the recipe of docs/compositing.md that rebuilds the catcher's picture over the plate
# from its render passes, as a reader would (oiiotool, the program on PATH, from a folder
# holding examples/), and fails when the rebuilt picture differs from the host's own by more
# than 1e-5. It runs twice: on examples/catcher.json as it is, and on the same scene with a
# reflective catcher, a shadow colour and the horizon fade, so that every pass in the recipe
# carries something.
#
#   passes_recipe_test.sh HORIZEL SOURCE_DIR
#
# Exit status 77 (skipped) without oiiotool: scripts/install-compositing-deps.sh installs it.
set -euo pipefail
program=$(realpath "$1")
source_dir=$(realpath "$2")
if ! command -v oiiotool >/dev/null; then
  echo "oiiotool not found: scripts/install-compositing-deps.sh installs it" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The block after the marker line, without its fences.
recipe=$(awk '/<!-- passes-recipe/ {found = 1; next}
              found && /^```/ {if (inside) exit; inside = 1; next}
              inside {print}' "$source_dir/docs/compositing.md")
if ! grep -q 'oiiotool --fail 1e-5' <<<"$recipe"; then
  echo "the recipe block was not found in docs/compositing.md" >&2
  exit 1
fi
export PATH="$(dirname "$program"):$PATH"

run_recipe() {  # in the folder $1, which holds examples/
  (cd "$1" && bash -euo pipefail -c "$recipe") >"$1/recipe.log" 2>&1 || {
    cat "$1/recipe.log" >&2
    echo "the recipe failed in $2" >&2
    exit 1
  }
  grep -q '^PASS' "$1/recipe.log" || {
    cat "$1/recipe.log" >&2
    echo "the rebuilt picture differs from the render in $2" >&2
    exit 1
  }
  echo "$2: PASS"
}

mkdir "$work/as_given"
ln -s "$source_dir/examples" "$work/as_given/examples"
run_recipe "$work/as_given" "examples/catcher.json"

mkdir -p "$work/reflective/examples"
ln -s "$source_dir/examples/catcher_plate.png" "$work/reflective/examples/catcher_plate.png"
python3 - "$source_dir/examples/catcher.json" "$work/reflective/examples/catcher.json" <<'PY'
import json, sys
scene = json.load(open(sys.argv[1]))
scene["volumetrics"][0]["settings"].update({"Kr": 0.35, "fade_start": 9, "fade_end": 30})
scene["lights"][0]["shadow_color"] = [0.1, 0.05, 0.2]
json.dump(scene, open(sys.argv[2], "w"))
PY
run_recipe "$work/reflective" "a reflective catcher with a shadow colour and the fade"
