#!/usr/bin/env bash
# The main job: installs what is needed, builds the program and the plug-in, and renders the
# default scene. Extra arguments go to `horizel render` (for example a scene file and
# -o picture.png).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh horizel
if [ "$#" -eq 0 ]; then set -- -o render.png; fi
exec ./build/bin/horizel render "$@"
