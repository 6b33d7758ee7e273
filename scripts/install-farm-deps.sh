#!/usr/bin/env bash
# Installs SLURM (controller, node daemon, client commands) and munge on Debian 12, for the
# test that renders on a one-node cluster. Rendering on one machine needs none of it.
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" slurmctld slurmd slurm-client munge
