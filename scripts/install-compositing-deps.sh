#!/usr/bin/env bash
# Installs oiiotool (Debian's openimageio-tools), with which docs/compositing.md puts renders
# and their passes together and a test runs that recipe.
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" openimageio-tools
