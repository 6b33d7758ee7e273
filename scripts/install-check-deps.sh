#!/usr/bin/env bash
# Installs what the sanitizer and fuzzing checks need beyond scripts/install-deps.sh: clang
# with its sanitizer and libFuzzer runtimes, and llvm-symbolizer for readable stack traces.
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" clang libclang-rt-14-dev llvm
