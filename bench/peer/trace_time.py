#!/usr/bin/env python3
"""The reference scene's tracing alone, horizel against POV-Ray: each renders the spheres
scene (bench/peer/spheres_plane.json, and POV-Ray's copy spheres.pov) at 1280x720, one sample,
THREADS threads, alternately RUNS times. Printed: the median of horizel's render phase (from
--stats) and of POV-Ray's own trace time (+GS prints it: "Trace Time"), the median ratio of
the two in the same round, and the same for the whole process's CPU time (user and system,
start-up, scene reading and the PNG written included).

POV-Ray spends a fixed part of a second outside its trace (parsing, start-up), so the whole
command's ratio (bench/peer/compare.sh) flatters horizel; this is the fair comparison of the
tracers.

usage: bench/peer/trace_time.py [RUNS] [THREADS]   (after ./scripts/build.sh and
       bench/peer/setup.sh, from the repository's root; default 9 runs, 2 threads)
"""
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile

HORIZEL_RENDER = re.compile(r"render ([0-9.]+) s")
POV_TRACE = re.compile(r"Trace Time:.*\(([0-9.]+) seconds\)")


def cpu_of(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return done, cpu


def horizel(threads, out):
    done, cpu = cpu_of(["build/bin/horizel", "render", "bench/peer/spheres_plane.json",
                        "--threads", str(threads), "-q", "--stats", "-o", out])
    return float(HORIZEL_RENDER.search(done.stdout).group(1)), cpu


def povray(threads, out):
    done, cpu = cpu_of(["povray", "+Ibench/peer/spheres.pov", "+W1280", "+H720", "-A",
                        f"+WT{threads}", "-D", "-V", "+GS", "+FN", f"+O{out}"])
    found = POV_TRACE.search(done.stderr)
    if not found:
        sys.exit("no trace time in POV-Ray's statistics:\n" + done.stderr[-2000:])
    return float(found.group(1)), cpu


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    print(f"{runs} runs each, alternating, {threads} threads; "
          f"{len(os.sched_getaffinity(0))} cores usable here")
    with tempfile.TemporaryDirectory() as folder:
        h_out, p_out = os.path.join(folder, "h.png"), os.path.join(folder, "p.png")
        horizel(threads, h_out)  # warm the file cache
        povray(threads, p_out)
        rounds = [(horizel(threads, h_out), povray(threads, p_out)) for _ in range(runs)]
    h_trace = statistics.median(h[0] for h, _ in rounds)
    p_trace = statistics.median(p[0] for _, p in rounds)
    h_cpu = statistics.median(h[1] for h, _ in rounds)
    p_cpu = statistics.median(p[1] for _, p in rounds)
    print(f"horizel render phase {h_trace:.3f} s, POV-Ray trace time {p_trace:.3f} s: "
          f"median ratio {statistics.median(h[0] / p[0] for h, p in rounds):.3f}")
    print(f"whole process CPU: horizel {h_cpu:.3f} s, POV-Ray {p_cpu:.3f} s: median ratio "
          f"{statistics.median(h[1] / p[1] for h, p in rounds):.3f}")


if __name__ == "__main__":
    main()
