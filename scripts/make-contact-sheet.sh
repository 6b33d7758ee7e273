#!/usr/bin/env bash
# Renders every example scene small and tiles the pictures, each labelled with its scene's
# file name, into one contact sheet: docs/images/examples.png.
#
#   scripts/make-contact-sheet.sh [OUT.png]
#
# Uses the built program (build/bin/horizel, or $HORIZEL), oiiotool (Debian's
# openimageio-tools, which scripts/install-deps.sh installs) and the DejaVu font
# (fonts-dejavu-core); the panorama examples need blender-data. scripts/install-example-deps.sh
# installs the last two. Each scene keeps its own samples and time; only the size changes.
# Environment: TILE_WIDTH, TILE_HEIGHT (320 x 180), COLUMNS (4).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/images/examples.png}")"
horizel="${HORIZEL:-$root/build/bin/horizel}"
width="${TILE_WIDTH:-320}"
height="${TILE_HEIGHT:-180}"
columns="${COLUMNS:-4}"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

[ -x "$horizel" ] || { echo "make-contact-sheet: no program at $horizel (build it first)" >&2; exit 2; }
command -v oiiotool >/dev/null || { echo "make-contact-sheet: oiiotool is missing (openimageio-tools)" >&2; exit 2; }
[ -f "$font" ] || { echo "make-contact-sheet: $font is missing (fonts-dejavu-core)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

tiles=()
for scene in "$root"/examples/*.json; do
  name="$(basename "$scene")"
  picture="$work/${name%.json}.png"
  echo "rendering $name" >&2
  nice "$horizel" render "$scene" -o "$picture" --width "$width" --height "$height" --quiet
  # The label on a dark band along the tile's foot.
  oiiotool "$picture" \
    --box:color=0,0,0,0.55:fill=1 "0,$((height - 22)),$((width - 1)),$((height - 1))" \
    --text:x=8:y=$((height - 6)):size=15:color=1,1,1:font="$font" "$name" \
    -o "$picture"
  tiles+=("$picture")
done

# Fill the last row with dark tiles, so that every row is whole.
while ((${#tiles[@]} % columns)); do
  blank="$work/zz_blank_${#tiles[@]}.png"
  oiiotool --create "${width}x${height}" 3 --fill:color=0.1,0.1,0.1 "0,0,$width,$height" -o "$blank"
  tiles+=("$blank")
done

rows=$((${#tiles[@]} / columns))
oiiotool "${tiles[@]}" --mosaic:pad=4 "${columns}x${rows}" -d uint8 -o "$out"
echo "contact sheet: $out (${#tiles[@]} tiles, $columns x $rows)" >&2
