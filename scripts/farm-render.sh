#!/usr/bin/env bash
# Renders a scene on a SLURM cluster: one array job with a task per frame and piece, and,
# when frames are cut into pieces, one merge job per frame that runs once that frame's
# pieces are done. Every path must be on storage that the nodes share with this machine.
#
#   scripts/farm-render.sh SCENE -o OUT [--frames A-B[:STEP]] [--tiles N] [--partition P]
#                          [--cpus-per-task C] [--work DIR] [--horizel PROGRAM]
#                          [--skip-existing] [--wait] [-- RENDER OPTIONS...]
#
# OUT names the frames: '#'s in its file name stand for the frame number, padded to their
# count; without them the number goes before the extension as `_0001`. Options after `--` go
# to every `horizel render` (for example --width 640 --samples 4).
#
# Before anything is submitted, the program checks the render as the tasks will run it
# (`horizel render --check`), and the cluster is asked (sinfo) whether any node has
# --cpus-per-task CPUs: a refusal of either is status 2, and nothing is submitted.
#
# Exit status: 0 when submitted (with --wait: when every task and merge succeeded), 1 when a
# task or merge failed or the scheduler could not be reached, 2 for bad arguments.
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 0
}
fail() {
  echo "farm-render: $*" >&2
  exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
scene="" out="" frames="" tiles=1 partition="" cpus=1 work="" skip=0 wait=0
horizel="${HORIZEL:-$here/../build/bin/horizel}"
render_args=()
while (($#)); do
  case "$1" in
    -o | --output) out="${2:?-o needs a file}"; shift 2 ;;
    --frames) frames="${2:?--frames needs A-B}"; shift 2 ;;
    --tiles) tiles="${2:?--tiles needs a count}"; shift 2 ;;
    --partition) partition="${2:?--partition needs a name}"; shift 2 ;;
    --cpus-per-task) cpus="${2:?--cpus-per-task needs a count}"; shift 2 ;;
    --work) work="${2:?--work needs a folder}"; shift 2 ;;
    --horizel) horizel="${2:?--horizel needs the program}"; shift 2 ;;
    --skip-existing) skip=1; shift ;;
    --wait) wait=1; shift ;;
    --) shift; render_args=("$@"); break ;;
    -h | --help) usage ;;
    -*) fail "unknown option $1 (see --help)" ;;
    *) [ -z "$scene" ] || fail "one scene only (got $scene and $1)"; scene="$1"; shift ;;
  esac
done

[ -n "$scene" ] || fail "no scene file (see --help)"
[ -n "$out" ] || fail "no output: -o OUT"
[ -f "$scene" ] || fail "$scene: no such file"
[[ "$tiles" =~ ^[1-9][0-9]*$ ]] || fail "--tiles expects a count of 1 or more, got \"$tiles\""
[[ "$cpus" =~ ^[1-9][0-9]*$ ]] || fail "--cpus-per-task expects 1 or more, got \"$cpus\""
[ -x "$horizel" ] || fail "$horizel: no such program (build it, or give --horizel)"
command -v sbatch >/dev/null || fail "sbatch not found: this script submits to SLURM"
command -v sinfo >/dev/null || fail "sinfo not found: this script asks SLURM for its nodes"
for arg in ${render_args[@]+"${render_args[@]}"}; do
  case "$arg" in
    --threads* | --frames* | --time* | --tile* | --pixel-bounds* | -o | --output* | --skip-existing | \
      --check)
      fail "$arg after -- is the farm's to set (use --cpus-per-task, --frames, --tiles, -o)" ;;
  esac
done

# A task asking for more CPUs than any node has would wait in the queue for ever: the nodes
# (of the partition, or of the whole cluster) are asked for their CPUs before submitting.
sinfo_args=(--noheader --Node --format=%c)
[ -z "$partition" ] || sinfo_args+=(--partition="$partition")
if ! node_cpus=$(sinfo "${sinfo_args[@]}" 2>&1); then
  echo "farm-render: cannot ask the cluster for its nodes (sinfo): $node_cpus" >&2
  exit 1
fi
most=0
for count in $node_cpus; do
  count=${count%+}
  [[ "$count" =~ ^[0-9]+$ ]] && ((10#$count > most)) && most=$((10#$count))
done
if ((most == 0)); then
  [ -z "$partition" ] || fail "the cluster has no partition \"$partition\" with nodes (sinfo)"
  fail "the cluster reports no nodes (sinfo)"
fi
((cpus <= most)) || fail "--cpus-per-task $cpus is more than any node${partition:+ of partition $partition} has" \
  "(at most $most CPUs): its tasks would wait for ever"

# Frames: one frame (0) by default. Numbers of up to 10 digits keep the shell's 64-bit
# arithmetic clear of overflow.
integer() {
  local digits=${1#-}
  if [ "$1" = "$digits" ]; then echo $((10#$digits)); else echo $((-10#$digits)); fi
}
first=0 last=0 step=1
if [ -n "$frames" ]; then
  [[ "$frames" =~ ^(-?[0-9]{1,10})(-(-?[0-9]{1,10})(:([0-9]{1,10}))?)?$ ]] ||
    fail "--frames expects A, A-B or A-B:STEP, got \"$frames\""
  first=$(integer "${BASH_REMATCH[1]}")
  last=$first
  [ -z "${BASH_REMATCH[3]}" ] || last=$(integer "${BASH_REMATCH[3]}")
  [ -z "${BASH_REMATCH[5]}" ] || step=$(integer "${BASH_REMATCH[5]}")
  ((first >= -2147483648 && last <= 2147483647 && first <= last && step >= 1)) ||
    fail "--frames expects A <= B, both ints, and STEP >= 1, got \"$frames\""
fi
frame_count=$(((last - first) / step + 1))
task_count=$((frame_count * tiles))

# Absolute paths, as the tasks run elsewhere.
absolute() { realpath -m -- "$1"; }
scene=$(absolute "$scene")
horizel=$(absolute "$horizel")
out=$(absolute "$out")
out_dir=$(dirname "$out")
out_name=$(basename "$out")
[ -d "$out_dir" ] || fail "$out_dir: no such folder"
# Frames are numbered as `horizel render --frames` numbers them.
if [[ "$out_name" != *"#"* ]]; then
  stem="${out_name%.*}" ext="${out_name##*.}"
  [ "$stem" != "$out_name" ] || fail "$out: no extension (.png, .exr or .pfm)"
  out_name="${stem}_####.$ext"
  out="$out_dir/$out_name"
fi
base="${out_name%.*}"
label="${base//#/}"
label="${label%[_.-]}"
[ -n "$label" ] || label=frames
work=$(absolute "${work:-$out_dir/$label.farm}")
mkdir -p "$work/pieces" "$work/logs" "$work/status" "$work/jobs"

# The render options, checked by the program itself (`render --check`) on the command line
# of the tasks, with the whole frame range: options it refuses (after `--`, or an output it
# cannot write) are refused here rather than by every task. With pieces, both the first
# piece and the merged frames are checked (a merge writes what a whole render would).
pieces_of_frame="$work/pieces/${base}_piece"
check_render() {
  local status=0 message
  message=$("$horizel" render "$scene" --frames "$first-$last:$step" --threads "$cpus" \
    ${render_args[@]+"${render_args[@]}"} "$@" --check -q 2>&1) || status=$?
  ((status != 0)) || return 0
  printf '%s\n' "$message" >&2
  ((status == 2)) || {
    echo "farm-render: horizel render --check failed (status $status); nothing submitted" >&2
    exit 1
  }
  fail "horizel render refuses these options (above); nothing submitted"
}
((tiles == 1)) || check_render --tile "1/$tiles" -o "${pieces_of_frame}1of$tiles.exr"
check_render -o "$out"

# SLURM numbers array tasks from 0 up to MaxArraySize - 1.
max_array=$(scontrol show config 2>/dev/null | awk '$1 == "MaxArraySize" { print $3 }' || true)
if [ -n "$max_array" ] && ((task_count > max_array)); then
  fail "$task_count tasks are more than the cluster's MaxArraySize of $max_array:" \
    "submit the frames in several ranges, or use fewer pieces"
fi

# The task and merge scripts, with this submission's settings written in.
quoted_render_args=""
((${#render_args[@]} == 0)) || quoted_render_args=$(printf '%q ' "${render_args[@]}")
common="$(
  cat <<EOF
horizel=$(printf '%q' "$horizel")
scene=$(printf '%q' "$scene")
out=$(printf '%q' "$out")
pieces=$(printf '%q' "$pieces_of_frame")
status_dir=$(printf '%q' "$work/status")
first=$first step=$step tiles=$tiles skip=$skip
render_args=($quoted_render_args)
# The file of a frame: the last run of '#' replaced by the number, padded to the run's length.
frame_path() {
  local dir=\${1%/*} name=\${1##*/} head tail run
  head=\${name%#*}
  tail=\${name:\${#head}+1}
  run=\${head##*[!#]}
  [ "\$head" = "\${head//[!#]/}" ] && run=\$head
  head=\${head:0:\${#head}-\${#run}}
  printf '%s/%s%0*d%s' "\$dir" "\$head" \$((\${#run} + 1)) "\$2" "\$tail"
}
EOF
)"

cat >"$work/jobs/render.sh" <<EOF
#!/usr/bin/env bash
# One task of the array: piece (task mod tiles) + 1 of frame first + (task / tiles) * step.
$common
task=\$SLURM_ARRAY_TASK_ID
frame=\$((first + (task / tiles) * step))
piece=\$((task % tiles + 1))
echo "frame \$frame, piece \$piece of \$tiles, on \$(hostname)"
target=\$(frame_path "\$out" \$frame)
extra=()
[ "\$skip" = 1 ] && extra+=(--skip-existing)
if [ "\$skip" = 1 ] && [ -e "\$target" ]; then
  echo "\$target exists already"
  status=0
elif [ "\$tiles" = 1 ]; then
  "\$horizel" render "\$scene" --frames \$frame-\$frame --threads \${SLURM_CPUS_PER_TASK:-1} \\
    "\${extra[@]}" "\${render_args[@]}" -o "\$out"
  status=\$?
else
  "\$horizel" render "\$scene" --frames \$frame-\$frame --threads \${SLURM_CPUS_PER_TASK:-1} \\
    "\${extra[@]}" "\${render_args[@]}" --tile \$piece/\$tiles -o "\$pieces\${piece}of\$tiles.exr"
  status=\$?
fi
echo \$status >"\$status_dir/render_\${SLURM_ARRAY_JOB_ID}_\$task"
exit \$status
EOF

cat >"$work/jobs/merge.sh" <<EOF
#!/usr/bin/env bash
# Merges the pieces of the frame given as the argument.
$common
frame=\$1
target=\$(frame_path "\$out" \$frame)
files=()
for ((piece = 1; piece <= tiles; piece++)); do
  files+=("\$(frame_path "\$pieces\${piece}of\$tiles.exr" \$frame)")
done
if [ "\$skip" = 1 ] && [ -e "\$target" ]; then
  echo "\$target exists already"
  status=0
else
  "\$horizel" merge "\${files[@]}" -o "\$target"
  status=\$?
fi
echo \$status >"\$status_dir/merge_\$SLURM_JOB_ID"
exit \$status
EOF
chmod +x "$work/jobs/render.sh" "$work/jobs/merge.sh"

slurm=(--parsable --cpus-per-task="$cpus")
[ -z "$partition" ] || slurm+=(--partition="$partition")
submit() {
  local id
  id=$(sbatch "${slurm[@]}" "$@") || {
    echo "farm-render: sbatch failed" >&2
    exit 1
  }
  echo "${id%%;*}"
}

render_job=$(submit --job-name=horizel-render --array=0-$((task_count - 1)) \
  --output="$work/logs/render_%A_%a.log" "$work/jobs/render.sh")
echo "render job $render_job: $task_count task(s), $frame_count frame(s) x $tiles piece(s)"
merge_jobs=() merge_frames=()
if ((tiles > 1)); then
  for ((k = 0; k < frame_count; k++)); do
    frame=$((first + k * step))
    after="afterok"
    for ((p = 0; p < tiles; p++)); do after+=":${render_job}_$((k * tiles + p))"; done
    job=$(submit --job-name=horizel-merge --cpus-per-task=1 --dependency="$after" \
      --output="$work/logs/merge_${frame}_%j.log" "$work/jobs/merge.sh" "$frame")
    merge_jobs+=("$job")
    merge_frames+=("$frame")
  done
  echo "merge jobs: ${merge_jobs[*]}"
fi
echo "logs: $work/logs"
((wait)) || exit 0

# Waits until none of the jobs is left but merges whose pieces failed (those never start).
ours=" $render_job ${merge_jobs[*]} "
poll=${HORIZEL_FARM_POLL:-2}
failures=0
while :; do
  if ! queue=$(squeue -h --me -o '%F %i %T %r' 2>&1); then
    ((++failures < 30)) || { echo "farm-render: squeue keeps failing: $queue" >&2; exit 1; }
    sleep "$poll"
    continue
  fi
  failures=0
  waiting=0 stuck=()
  while read -r array_job job state reason; do
    [[ -n "$array_job" && "$ours" == *" $array_job "* ]] || continue
    if [ "$state" = PENDING ] && [ "$reason" = DependencyNeverSatisfied ]; then
      stuck+=("$job")
    else
      waiting=1
    fi
  done <<<"$queue"
  ((waiting)) || break
  sleep "$poll"
done
if ((${#stuck[@]})); then
  scancel "${stuck[@]}" 2>/dev/null || true
fi

# Every task and merge wrote its exit status; one that did not was killed or never ran.
log_tail() {
  if [ -f "$1" ]; then
    tail -n "${HORIZEL_FARM_LOG_LINES:-15}" "$1" | sed 's/^/    | /'
  else
    echo "    (no log: $1)"
  fi
}
failed=0
for ((t = 0; t < task_count; t++)); do
  status_file="$work/status/render_${render_job}_$t"
  status=$(cat "$status_file" 2>/dev/null || echo none)
  [ "$status" = 0 ] && continue
  failed=$((failed + 1))
  frame=$((first + (t / tiles) * step))
  reason=$([ "$status" = none ] && echo "did not finish (killed, cancelled or never started)" ||
    echo "failed with exit status $status")
  echo "task ${render_job}_$t (frame $frame, piece $((t % tiles + 1)) of $tiles) $reason; its log:"
  log_tail "$work/logs/render_${render_job}_$t.log"
done
for k in "${!merge_jobs[@]}"; do
  job=${merge_jobs[$k]}
  status=$(cat "$work/status/merge_$job" 2>/dev/null || echo none)
  [ "$status" = 0 ] && continue
  failed=$((failed + 1))
  if [[ " ${stuck[*]-} " == *" $job "* ]]; then
    echo "merge job $job (frame ${merge_frames[$k]}) cancelled: a piece of its frame failed"
  else
    echo "merge job $job (frame ${merge_frames[$k]}) failed (status $status); its log:"
    log_tail "$work/logs/merge_${merge_frames[$k]}_$job.log"
  fi
done
if ((failed)); then
  echo "farm-render: $failed of $((task_count + ${#merge_jobs[@]})) jobs failed;" \
    "re-run with --skip-existing to render only what is missing" >&2
  exit 1
fi
echo "done: $frame_count frame(s) in $out_dir ($out_name)"
