#!/usr/bin/env bash
# Installs what the benchmark scripts use besides the project's own build: the peer renderer
# (POV-Ray), hyperfine and GNU time. Not needed to build, render or test.
set -euo pipefail
packages=(povray hyperfine time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
