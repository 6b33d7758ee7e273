#!/usr/bin/env bash
# Installs what bench/peer/cycles_compare.sh uses besides the project's own build: Debian's
# Blender (its Cycles renderer is the peer), blender-data for the panorama that lights the
# scene, and numpy with OpenImageIO's Python module, with which the comparison reads both
# renderers' EXR pictures. Not needed to build, render or test.
set -euo pipefail
exec "$(dirname "$0")/../../scripts/install-packages.sh" blender blender-data python3-numpy \
  python3-openimageio
