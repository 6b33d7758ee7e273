#!/usr/bin/env bash
# Installs everything Horizel needs to build, test and benchmark on Debian 12.
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" \
  build-essential cmake ninja-build pkg-config clang-format python3 \
  libembree-dev libopenimageio-dev openimageio-tools nlohmann-json3-dev libcli11-dev \
  libtinyobjloader-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libpng-dev libopenexr-dev man-db libcpp-httplib-dev
