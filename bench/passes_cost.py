#!/usr/bin/env python3
"""What render passes cost: each scene rendered to .exr with every pass and without any,
alternately RUNS times (spreading the machine's other load over both), with the median of
the whole command's wall time, of the render phase and of the output phase (from --stats),
and the median ratios passes / plain. The goal: a render phase at most 1.1 times as long
with every pass at once.

The render phase is the tracing the passes add to; the output phase writes the layers, 20
float channels instead of 3, so on a scene that renders in a fraction of a second the
whole command's ratio shows the file more than the passes.

usage: bench/passes_cost.py [RUNS] [SCENE.json...] [-- RENDER OPTION...]
       (after ./scripts/build.sh, from the repository's root; default: 7 runs of
       examples/catcher.json, a catcher, and examples/default.json, a solid reflective plane;
       options after -- go to every render, for example `-- --threads 2`)
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

PROGRAM = "build/bin/horizel"
ALL = "depth,normal,position,albedo,shadow,reflection,coverage,catcher"
PHASES = re.compile(r"render ([0-9.]+) s, output ([0-9.]+) s")


def timed(arguments, extra):
    start = time.perf_counter()
    done = subprocess.run([PROGRAM, "render", *arguments, *extra, "-q", "--stats"], check=True,
                          capture_output=True, text=True)
    wall = time.perf_counter() - start
    phases = PHASES.search(done.stdout)
    if not phases:
        sys.exit("no phase times in the output of --stats:\n" + done.stdout)
    return wall, float(phases.group(1)), float(phases.group(2))


def main():
    args, extra = sys.argv[1:], []
    if "--" in args:
        args, extra = args[:args.index("--")], args[args.index("--") + 1:]
    runs = int(args[0]) if args else 7
    scenes = args[1:] or ["examples/catcher.json", "examples/default.json"]
    with tempfile.TemporaryDirectory() as out:
        commands = {
            "passes": lambda scene: [scene, "--passes", ALL, "-o", os.path.join(out, "p.exr")],
            "plain": lambda scene: [scene, "-o", os.path.join(out, "q.exr")],
        }
        for scene in scenes:
            for make in commands.values():
                timed(make(scene), extra)  # warm the file cache
            times = {name: [] for name in commands}
            ratios = {"wall": [], "render": []}
            for _ in range(runs):
                a = timed(commands["passes"](scene), extra)
                b = timed(commands["plain"](scene), extra)
                times["passes"].append(a)
                times["plain"].append(b)
                ratios["wall"].append(a[0] / b[0])
                ratios["render"].append(a[1] / b[1])
            print(f"== {scene}, {runs} runs each" + (f" ({' '.join(extra)})" if extra else ""))
            for name, values in times.items():
                wall, render, output = (statistics.median(v) for v in zip(*values))
                print(f"{name:>8}: median wall {wall:.3f} s, render {render:.3f} s, "
                      f"output {output:.3f} s")
            print(f"passes / plain: median render-phase ratio "
                  f"{statistics.median(ratios['render']):.3f}, whole command "
                  f"{statistics.median(ratios['wall']):.3f}")


if __name__ == "__main__":
    main()
