#!/usr/bin/env bash
# Installs what is needed (SLURM too, for the farm test, the panoramas of the environment
# tests, oiiotool for the compositing recipe's test, chromium and playwright-core for the
# preview page's browser test), builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-farm-deps.sh
./scripts/install-example-deps.sh
./scripts/install-compositing-deps.sh
./scripts/install-browser-deps.sh
./scripts/build.sh
ctest --preset "${HORIZEL_PRESET:-release}" --parallel "$(nproc)"
