#!/usr/bin/env python3
"""How the render scales with its threads: one scene rendered with 1 thread and with each
other count given, in turn, RUNS rounds (each round renders every count once, so the
machine's other load falls on all of them alike). For each count it prints the median render
phase (from --stats), the median speed-up over one thread (render phase, same round), and the
process's CPU time over one thread's in each round (its median and largest), which is above
1 by what running in parallel costs: cache lines two threads write, memory bandwidth, cores
shared with the machine's other work.

The goals of the speed issue: CPU time at 2 threads within 1.04 of 1 thread's in every
round, a speed-up of at least 3.7 at 4 threads and 7 at 8 threads where 8 cores exist. The
machine's cores are printed: counts beyond them measure sharing, not scaling.

usage: bench/tools/thread_scaling.py [RUNS] [SCENE.json] [THREADS...]
       (after ./scripts/build.sh, from the repository's root; default: 10 rounds of the
       reference scene bench/peer/spheres_plane.json at 2, 4 and 8 threads)
"""
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile

PROGRAM = "build/bin/horizel"
RENDER = re.compile(r"render ([0-9.]+) s")


def timed(scene, threads, out):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run([PROGRAM, "render", scene, "--threads", str(threads), "-q", "--stats",
                           "-o", out], check=True, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    phase = RENDER.search(done.stdout)
    if not phase:
        sys.exit("no render phase in the output of --stats:\n" + done.stdout)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return float(phase.group(1)), cpu


def main():
    args = sys.argv[1:]
    runs = int(args[0]) if args else 10
    scene = args[1] if len(args) > 1 else "bench/peer/spheres_plane.json"
    counts = [int(a) for a in args[2:]] or [2, 4, 8]
    cores = len(os.sched_getaffinity(0))
    print(f"{scene}: {runs} rounds of 1 and {', '.join(map(str, counts))} threads; "
          f"{cores} cores usable here")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "t.png")
        timed(scene, 1, out)  # warm the file cache
        rounds = []
        for _ in range(runs):
            rounds.append({n: timed(scene, n, out) for n in [1, *counts]})
    for n in [1, *counts]:
        render = statistics.median(r[n][0] for r in rounds)
        line = f"{n:>3} threads: median render {render:.3f} s"
        if n > 1:
            speedup = [r[1][0] / r[n][0] for r in rounds]
            cpu = [r[n][1] / r[1][1] for r in rounds]
            line += (f", speed-up {statistics.median(speedup):.2f}, CPU over 1 thread's: "
                     f"median {statistics.median(cpu):.3f}, largest {max(cpu):.3f}")
        print(line)


if __name__ == "__main__":
    main()
