#!/usr/bin/env python3
"""What bounce light costs: a scene rendered with its radiosity rays meeting the plane and
0 to 4 bounces ("backdrop" for 0, "montecarlo" with 1 to 4 bounces), the variants taking turns
RUNS times (spreading the machine's other load over all of them), with the median wall time
and render phase (from --stats), the radiosity rays traced and the time against 0 bounces;
then, at one bounce, the noise against the time for several ray counts: the mean absolute
difference from a render with REFERENCE_RAYS rays (build/bin/picture_diff), as a share of
that render's mean value.

usage: bench/radiosity_bounces.py [RUNS] [SCENE.json] [-- RENDER OPTION...]
       (after ./scripts/build.sh, from the repository's root; default: 5 runs of
       examples/courtyard.json at 320 x 180; options after -- go to every render, for
       example `-- --threads 2`)
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

PROGRAM = "build/bin/horizel"
DIFF = "build/bin/picture_diff"
RENDER = re.compile(r"render ([0-9.]+) s")
RADIOSITY_RAYS = re.compile(r"radiosity ([0-9]+)")
REFERENCE_RAYS = 1024


def timed(scene, extra, output):
    start = time.perf_counter()
    done = subprocess.run([PROGRAM, "render", scene, *extra, "-q", "--stats", "-o", output],
                          check=True, capture_output=True, text=True)
    wall = time.perf_counter() - start
    render, rays = RENDER.search(done.stdout), RADIOSITY_RAYS.search(done.stdout)
    if not render or not rays:
        sys.exit("no render time or radiosity rays in the output of --stats:\n" + done.stdout)
    return wall, float(render.group(1)), int(rays.group(1))


def variant(base, folder, name, **radiosity):
    scene = json.loads(json.dumps(base))
    scene["radiosity"] = {**base.get("radiosity", {}), **radiosity, "volumetrics": True}
    if scene["radiosity"].get("mode") != "montecarlo":
        scene["radiosity"].pop("bounces", None)
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        json.dump(scene, f)
    return path


def round_robin(scenes, runs, extra, folder):
    """Each scene's median wall, render phase and rays, the scenes taking turns."""
    results = {name: [] for name in scenes}
    for name, path in scenes.items():
        timed(path, extra, os.path.join(folder, name + ".exr"))  # warm the caches
    for _ in range(runs):
        for name, path in scenes.items():
            results[name].append(timed(path, extra, os.path.join(folder, name + ".exr")))
    return {name: (statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs),
                   rs[0][2]) for name, rs in results.items()}


def noise(picture, reference):
    done = subprocess.run([DIFF, picture, reference, "1e30"], check=True, capture_output=True,
                          text=True)
    return float(done.stdout.split("mean absolute difference ")[1].split(",")[0])


def mean_value(picture):
    # The difference from black, by the same tool.
    return noise(picture, picture + ".black.exr")


def main():
    args, extra = sys.argv[1:], []
    if "--" in args:
        args, extra = args[:args.index("--")], args[args.index("--") + 1:]
    runs = int(args[0]) if args else 5
    scene_path = args[1] if len(args) > 1 else "examples/courtyard.json"
    if not any(a.startswith("--width") for a in extra):
        extra = ["--width", "320", "--height", "180", *extra]
    with open(scene_path) as f:
        base = json.load(f)
    base_dir = os.path.dirname(os.path.abspath(scene_path))
    # Relative file names in the scene stay relative to its own folder.
    for key, name in (("environment", "file"), ("backdrop", "image")):
        if key in base and name in base[key] and not os.path.isabs(base[key][name]):
            base[key][name] = os.path.join(base_dir, base[key][name])
    cores = os.cpu_count()
    with tempfile.TemporaryDirectory() as folder:
        print(f"== {scene_path}, {' '.join(extra)}, {runs} runs each, {cores} cores")
        scenes = {"0": variant(base, folder, "b0", mode="backdrop")}
        for b in range(1, 5):
            scenes[str(b)] = variant(base, folder, f"b{b}", mode="montecarlo", bounces=b)
        results = round_robin(scenes, runs, extra, folder)
        zero = results["0"][1]
        print("bounces   wall s   render s   radiosity rays   render / 0 bounces")
        for name, (wall, render, rays) in results.items():
            print(f"{name:>7}  {wall:7.3f}  {render:9.3f}  {rays:15d}  {render / zero:8.2f}")

        rays = base.get("radiosity", {}).get("rays", 64)
        counts = sorted({16, 32, 64, 128, 256, rays})
        scenes = {f"{n} rays": variant(base, folder, f"r{n}", mode="montecarlo", bounces=1,
                                       rays=n) for n in counts}
        results = round_robin(scenes, runs, extra, folder)
        reference = os.path.join(folder, "reference.exr")
        timed(variant(base, folder, "reference", mode="montecarlo", bounces=1,
                      rays=REFERENCE_RAYS), extra, reference)
        black = reference + ".black.exr"
        subprocess.run(["oiiotool", reference, "--mulc", "0", "-o", black], check=True)
        scale = mean_value(reference)
        print(f"one bounce: noise against {REFERENCE_RAYS} rays (mean absolute difference / "
              f"mean value {scale:.4f})")
        print("   rays   render s   noise")
        for name, (wall, render, _) in results.items():
            picture = os.path.join(folder, name + ".exr")
            print(f"{name.split()[0]:>7}  {render:9.3f}  {100 * noise(picture, reference) / scale:5.2f}%")


if __name__ == "__main__":
    main()
