#!/usr/bin/env bash
# Installs what the benchmark scripts use besides the project's own build: the peer renderer
# (POV-Ray), hyperfine and GNU time. Not needed to build, render or test.
set -euo pipefail
exec "$(dirname "$0")/../../scripts/install-packages.sh" povray hyperfine time
