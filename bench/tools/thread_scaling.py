#!/usr/bin/env python3
"""Renders a scene with 1 and with 2 threads alternately, RUNS times each, and prints the
median speed-up of the render alone (the "render" phase of --stats) and of the whole
process.

usage: thread_scaling.py RUNS HORIZEL SCENE [EXTRA ARGUMENTS...]
"""
import re
import statistics
import subprocess
import sys
import tempfile
import time


def run(horizel, scene, threads, extra, out):
    command = [horizel, "render", scene, "--threads", str(threads), "--stats", "-q", "-o", out]
    start = time.perf_counter()
    text = subprocess.run(command + extra, check=True, capture_output=True, text=True).stdout
    wall = time.perf_counter() - start
    render = float(re.search(r"render ([0-9.]+) s", text).group(1))
    return render, wall


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    runs, horizel, scene, extra = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
    with tempfile.TemporaryDirectory() as tmp:
        out = tmp + "/out.png"
        run(horizel, scene, 2, extra, out)  # warm the file cache
        render = {1: [], 2: []}
        wall = {1: [], 2: []}
        for _ in range(runs):
            for threads in (1, 2):
                r, w = run(horizel, scene, threads, extra, out)
                render[threads].append(r)
                wall[threads].append(w)
    for threads in (1, 2):
        print(f"{threads} thread(s): median render {statistics.median(render[threads]):.3f} s, "
              f"whole process {statistics.median(wall[threads]):.3f} s over {runs} runs")
    print(f"1 -> 2 threads: render {statistics.median(render[1]) / statistics.median(render[2]):.2f}x "
          f"faster, whole process {statistics.median(wall[1]) / statistics.median(wall[2]):.2f}x")


if __name__ == "__main__":
    main()
