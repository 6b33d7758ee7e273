#!/usr/bin/env python3
"""What a panorama costs: a scene rendered as it is and with its environment taken out (the
backdrop colour lights it instead), alternately RUNS times, with the median render phase
(from --stats) of each and the median ratio with / without in the same round.

Without a panorama the sky is one colour, which cosine sampling alone integrates, and camera
rays that miss see a colour; with it, radiosity rays are drawn half by the panorama's
brightness and half by the cosine, and every ray that meets the sky looks the panorama up.

usage: bench/panorama_cost.py [RUNS] [SCENE.json] [-- RENDER OPTION...]
       (after ./scripts/build.sh, from the repository's root; default: 7 runs of
       examples/courtyard.json, whose panorama comes from Debian's blender-data:
       scripts/install-example-deps.sh installs it)
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

PROGRAM = "build/bin/horizel"
RENDER = re.compile(r"render ([0-9.]+) s")


def render_phase(scene, extra, out):
    done = subprocess.run([PROGRAM, "render", scene, *extra, "-q", "--stats", "-o", out],
                          check=True, capture_output=True, text=True)
    return float(RENDER.search(done.stdout).group(1))


def main():
    args, extra = sys.argv[1:], []
    if "--" in args:
        args, extra = args[:args.index("--")], args[args.index("--") + 1:]
    runs = int(args[0]) if args else 7
    scene = args[1] if len(args) > 1 else "examples/courtyard.json"
    with open(scene) as f:
        data = json.load(f)
    if "environment" not in data:
        sys.exit(f"{scene} has no environment to take out")
    del data["environment"]
    with tempfile.TemporaryDirectory() as folder:
        # Beside the original, so that its relative file names still resolve.
        plain = os.path.join(os.path.dirname(os.path.abspath(scene)),
                             f".{os.path.basename(scene)}.{os.getpid()}.plain.json")
        with open(plain, "w") as f:
            json.dump(data, f)
        try:
            out = os.path.join(folder, "p.png")
            render_phase(scene, extra, out)  # warm the file cache
            rounds = [(render_phase(scene, extra, out), render_phase(plain, extra, out))
                      for _ in range(runs)]
        finally:
            os.remove(plain)
    with_, without = (statistics.median(r[i] for r in rounds) for i in (0, 1))
    print(f"{scene}, {runs} runs each" + (f" ({' '.join(extra)})" if extra else ""))
    print(f"render phase with the panorama {with_:.3f} s, without {without:.3f} s: "
          f"median ratio {statistics.median(a / b for a, b in rounds):.2f}")


if __name__ == "__main__":
    main()
