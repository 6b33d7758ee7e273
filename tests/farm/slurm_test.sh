#!/usr/bin/env bash
# The farm on a real scheduler: starts a one-node SLURM cluster on loopback (munged,
# slurmctld and slurmd from Debian, with a key and configuration made in a temporary folder),
# renders 2 frames x 4 pieces through scripts/farm-render.sh --wait, and checks that each
# merged frame is the same file, bit for bit, as the frame rendered in one process. Then a
# failing submission must be reported with the task's log, and a re-run with --skip-existing
# must render only what is missing, and submissions that could never run (more CPUs than the
# node has, render options the program refuses) must be refused before any job.
#
#   tests/farm/slurm_test.sh HORIZEL_PROGRAM SOURCE_DIR
#
# Exit 77 (skipped) when not run as root: the daemons run as root.
set -uo pipefail

program=${1:?the horizel program}
source_dir=${2:?the source folder}
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the SLURM test starts munged, slurmctld and slurmd as root; run it as root"
  exit 77
fi
for tool in munged slurmctld slurmd sbatch squeue scontrol scancel sinfo; do
  command -v "$tool" >/dev/null || {
    echo "FAIL: $tool not found; install SLURM with scripts/install-farm-deps.sh"
    exit 1
  }
done

dir=$(mktemp -d /tmp/horizel-slurm-test.XXXXXX)
pids=()
cleanup() {
  local status=$?
  # Our private controller: cancelling every job of the user touches nothing else.
  if ((${#pids[@]} > 1)); then
    scancel --me 2>/dev/null
    for _ in $(seq 20); do
      [ -z "$(squeue -h --me 2>/dev/null)" ] && break
      sleep 0.5
    done
  fi
  local pid i
  # The node daemon first, then the controller, then munged.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[$i]}
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if ((status != 0)) && [ -d "$dir/log" ]; then
    echo "--- daemon logs (last lines) ---"
    tail -n 20 "$dir"/log/* 2>/dev/null
  fi
  rm -rf "$dir"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "FAIL: $*"
  exit 1
}

# Two free ports on loopback for the controller and the node daemon.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    [ -z "$(ss -Htanl "sport = :$port")" ] && [[ " $* " != *" $port "* ]] && break
  done
  echo "$port"
}
ctld_port=$(free_port)
slurmd_port=$(free_port "$ctld_port")

mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log" "$dir/out" "$dir/single"
chmod 700 "$dir/munge"
chmod 755 "$dir"
head -c 1024 /dev/urandom >"$dir/munge/munge.key"
chmod 400 "$dir/munge/munge.key"
socket="$dir/munge/munge.socket"
munged --foreground --force --socket="$socket" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/seed" \
  --log-file="$dir/log/munged.log" >"$dir/log/munged.out" 2>&1 &
pids+=($!)

cat >"$dir/slurm.conf" <<EOF
ClusterName=horizeltest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
SchedulerParameters=sched_interval=1,bf_interval=1
NodeName=farmnode NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=$(nproc) State=UNKNOWN
PartitionName=farm Nodes=farmnode Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$dir/slurm.conf"
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "munged did not start"
slurmctld -D -c -f "$SLURM_CONF" >"$dir/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N farmnode >"$dir/log/slurmd.out" 2>&1 &
pids+=($!)
state=""
for _ in $(seq 60); do
  state=$(sinfo -h -n farmnode -o %T 2>/dev/null)
  [ "$state" = idle ] && break
  sleep 0.5
done
[ "$state" = idle ] || fail "the node did not come up (state: ${state:-none})"
echo "SLURM up: slurmctld on port $ctld_port, slurmd on port $slurmd_port, node $state"

farm="$source_dir/scripts/farm-render.sh"
scene="$source_dir/examples/animated.json"
size=(--width 64 --height 36 --samples 2)
export HORIZEL_FARM_POLL=0.5

# 1. Two frames, four pieces each, merged on the farm, against one-process renders.
echo "== farm render: frames 10-25:15, 4 pieces each"
"$farm" "$scene" -o "$dir/out/anim_####.exr" --frames 10-25:15 --tiles 4 --partition farm \
  --horizel "$program" --wait -- "${size[@]}" || fail "the farm render failed"
"$program" render "$scene" --frames 10-25:15 --threads 2 -q "${size[@]}" \
  -o "$dir/single/anim_####.exr" || fail "the single render failed"
for frame in 0010 0025; do
  [ -f "$dir/out/anim_$frame.exr" ] || fail "no merged frame anim_$frame.exr"
  cmp "$dir/out/anim_$frame.exr" "$dir/single/anim_$frame.exr" ||
    fail "merged frame $frame differs from the single-process render"
  echo "frame $frame: merged from 4 pieces, identical to the single-process render"
done
cmp -s "$dir/out/anim_0010.exr" "$dir/out/anim_0025.exr" && fail "the two frames are the same"

# 2. A re-run with --skip-existing renders only the missing piece and frame.
echo "== re-run with --skip-existing after losing a piece and a frame"
rm "$dir/out/anim_0025.exr" "$dir/out/anim.farm/pieces/anim_0025_piece3of4.exr"
touch -d '2000-01-01' "$dir/out/anim.farm/pieces/anim_0025_piece1of4.exr"
"$farm" "$scene" -o "$dir/out/anim_####.exr" --frames 10-25:15 --tiles 4 --horizel "$program" \
  --skip-existing --wait -- "${size[@]}" || fail "the re-run failed"
cmp "$dir/out/anim_0025.exr" "$dir/single/anim_0025.exr" || fail "the re-merged frame differs"
[ "$(stat -c %Y "$dir/out/anim.farm/pieces/anim_0025_piece1of4.exr")" = \
  "$(date -d '2000-01-01' +%s)" ] || fail "an existing piece was rendered again"
echo "frame 0025: rebuilt from the missing piece, identical again"

# 3. Tasks that fail are named with the end of their logs, and their frames are not merged.
# The render is checked on this machine before submitting; on the nodes, the program then
# fails as one whose plug-in is missing there would (a wrapper adds a module file that does
# not exist to every render but the check).
echo "== a submission whose tasks fail"
cat >"$dir/horizel-without-module" <<EOF
#!/usr/bin/env bash
[ "\$1" = render ] || exec "$program" "\$@"
for argument; do [ "\$argument" = --check ] && exec "$program" "\$@"; done
exec "$program" "\$@" --module "$dir/no-such-module.p"
EOF
chmod +x "$dir/horizel-without-module"
report=$("$farm" "$scene" -o "$dir/out/broken_#.exr" --frames 1-2 --tiles 2 \
  --horizel "$dir/horizel-without-module" --wait -- "${size[@]}" 2>&1)
status=$?
echo "$report"
[ "$status" -eq 1 ] || fail "a failed farm render ended with status $status, not 1"
for text in "frame 1, piece 1 of 2) failed with exit status 2" "no-such-module.p" \
  "(frame 2) cancelled: a piece of its frame failed"; do
  [[ "$report" == *"$text"* ]] || fail "the report does not say \"$text\""
done
[ -e "$dir/out/broken_1.exr" ] && fail "a frame with failed pieces was merged"
# 4. What would never run is refused before anything is submitted: more CPUs than the node
# has, a partition the cluster lacks, and render options the program refuses.
echo "== submissions refused before any job"
job_ids() { scontrol show jobs -o 2>/dev/null | grep -o 'JobId=[0-9]*' | sort -u; }
before=$(job_ids)
refusals=(
  "--cpus-per-task $(($(nproc) + 1))|--cpus-per-task $(($(nproc) + 1)) is more than any node has (at most $(nproc) CPUs)"
  "--partition nosuch|the cluster has no partition \"nosuch\" with nodes"
  "-- --samples 0|horizel: --samples:"
  "-- --module $dir/no-such-module.p|$dir/no-such-module.p: no such file"
  "--tiles 2 -- --passes depth,bogus|no pass is named \"bogus\""
  "--tiles 2 -- --passes depth|render passes are written as layers of an .exr"
  "-- --alpha|a .pfm file holds no alpha"
)
for refusal in "${refusals[@]}"; do
  arguments=${refusal%%|*} expected=${refusal#*|}
  # shellcheck disable=SC2086
  report=$("$farm" "$scene" -o "$dir/out/refused_#.pfm" --frames 1-2 --horizel "$program" \
    $arguments 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "$arguments: ended with status $status, not 2: $report"
  [[ "$report" == *"$expected"* ]] || fail "$arguments: the refusal does not say \"$expected\": $report"
  [[ "$report" == *"render job"* ]] && fail "$arguments: a job was submitted: $report"
  echo "refused: $arguments: $(printf '%s' "$report" | tail -n 1)"
done
[ "$(job_ids)" = "$before" ] || fail "a refused submission reached the scheduler"

echo "PASS"
