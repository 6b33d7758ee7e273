#!/usr/bin/env bash
# The main job: installs what is needed, builds the program and the plug-in, and renders the
# default scene. Extra arguments go to `horizel render` (for example a scene file and
# -o picture.png); file names in them are taken from the folder the script is run from, as the
# render runs there (render.png by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
(cd "$root" && ./scripts/build.sh horizel)
if [ "$#" -eq 0 ]; then set -- -o render.png; fi
exec "$root/build/bin/horizel" render "$@"
