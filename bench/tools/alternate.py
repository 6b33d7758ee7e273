#!/usr/bin/env python3
"""Times two commands alternately, RUNS times each, and prints each one's median wall and
CPU time and the median ratio A/B. Alternating spreads the machine's other load evenly
over both commands.

usage: alternate.py RUNS NAME_A "COMMAND A" NAME_B "COMMAND B"
"""
import os
import resource
import statistics
import subprocess
import sys
import time


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    runs, name_a, cmd_a, name_b, cmd_b = int(sys.argv[1]), *sys.argv[2:]
    timed(cmd_a), timed(cmd_b)  # warm the file cache
    walls = {name_a: [], name_b: []}
    cpus = {name_a: [], name_b: []}
    ratios = []
    for _ in range(runs):
        wa, ca = timed(cmd_a)
        wb, cb = timed(cmd_b)
        walls[name_a].append(wa), walls[name_b].append(wb)
        cpus[name_a].append(ca), cpus[name_b].append(cb)
        ratios.append(wa / wb)
    for name in (name_a, name_b):
        print(f"{name:>12}: median wall {statistics.median(walls[name]):.3f} s, "
              f"median CPU {statistics.median(cpus[name]):.3f} s over {runs} runs")
    cpu_ratio = statistics.median(cpus[name_a]) / statistics.median(cpus[name_b])
    print(f"{name_a} / {name_b}: median wall ratio {statistics.median(ratios):.3f}, "
          f"CPU ratio {cpu_ratio:.3f}")


if __name__ == "__main__":
    main()
