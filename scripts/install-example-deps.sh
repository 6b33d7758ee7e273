#!/usr/bin/env bash
# Installs the data the environment examples and tests use: Debian's blender-data, whose
# CC0 panoramas (/usr/share/blender/datafiles/studiolights/world/*.exr) light them, and
# numpy with OpenImageIO's Python module, with which a test checks the host's lighting
# against the panorama's own pixels (and scripts/make-example-assets.py draws tile.png);
# and the DejaVu font, with which scripts/make-contact-sheet.sh labels its pictures. The
# default scene needs none of it.
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" blender-data python3-numpy python3-openimageio \
  fonts-dejavu-core
