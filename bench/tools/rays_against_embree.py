#!/usr/bin/env python3
"""Rays per second per thread of `horizel render SCENE --stats --threads N` (its rays over its
render phase) against the same ray tree traced with Embree alone (embree_ray_tree, the
spheres instanced as the host builds them), run alternately RUNS times each for each thread
count; prints each one's median, the median of the per-run ratios, and the ray counts of both.

usage: rays_against_embree.py RUNS BIN_DIR SCENE THREADS...
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

KINDS = ("camera", "shadow", "reflection", "traced by the module")


def horizel(bin_dir, scene, threads, out):
    text = subprocess.run([f"{bin_dir}/horizel", "render", scene, "--stats", "-q",
                           "--threads", str(threads), "-o", out],
                          check=True, capture_output=True, text=True).stdout
    seconds = float(re.search(r"render ([0-9.]+) s", text).group(1))
    line = re.search(r"^rays: (.*);", text, re.M).group(1)
    counts = {k: int(n) for k, n in re.findall(r"([a-z ]+?) ([0-9]+)(?:, |$)", line)}
    return sum(counts.values()) / seconds / threads / 1e6, counts


def embree(bin_dir, scene, threads):
    text = subprocess.run([f"{bin_dir}/embree_ray_tree", scene, "--threads", str(threads),
                           "--runs", "1", "--layout", "instanced"],
                          check=True, capture_output=True, text=True).stdout
    rate = float(re.search(r"([0-9.]+) M rays/s per thread", text).group(1))
    line = re.search(r"^rays \(instanced\): (.*)$", text, re.M).group(1)
    n = re.match(r"camera ([0-9]+), shadow ([0-9]+), reflection ([0-9]+), off the plane ([0-9]+)",
                 line)
    return rate, line, dict(zip(KINDS, map(int, n.groups())))


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    runs, bin_dir, scene = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    thread_counts = [int(n) for n in sys.argv[4:]]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.png")
        _, counts = horizel(bin_dir, scene, thread_counts[0], out)  # warm the file cache
        _, embree_line, embree_counts = embree(bin_dir, scene, thread_counts[0])
        print("horizel rays: " + ", ".join(f"{k} {counts.get(k, 0)}" for k in KINDS) +
              f"; {sum(counts.values())} in all")
        print(f"Embree alone: {embree_line}")
        same = all(counts.get(k, 0) == embree_counts[k] for k in KINDS) and \
            sum(counts.values()) == sum(embree_counts.values())
        print("the same rays by kind" if same else "THE RAY COUNTS DIFFER: the figures below "
              "compare different work")
        for threads in thread_counts:
            ours, theirs, ratios = [], [], []
            for _ in range(runs):
                h, _ = horizel(bin_dir, scene, threads, out)
                e, _, _ = embree(bin_dir, scene, threads)
                ours.append(h), theirs.append(e), ratios.append(h / e)
            print(f"{threads} thread{'' if threads == 1 else 's'} ({threads} of "
                  f"{len(os.sched_getaffinity(0))} cores): horizel {statistics.median(ours):.2f} M rays/s per "
                  f"thread, Embree alone {statistics.median(theirs):.2f}, median ratio "
                  f"{statistics.median(ratios):.3f} over {runs} runs")


if __name__ == "__main__":
    main()
