#!/usr/bin/env bash
# Installs what the preview page's browser test needs: Debian's chromium (and Node.js with
# npm when the machine has none), then playwright-core into tests/browser/node_modules at
# the version tests/browser/package-lock.json holds. playwright-core brings no browser of
# its own: the test drives /usr/bin/chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
./scripts/install-packages.sh "${packages[@]}"
npm ci --prefix tests/browser --no-audit --no-fund --loglevel=error
