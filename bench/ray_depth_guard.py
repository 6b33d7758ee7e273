#!/usr/bin/env python3
"""Render-time guard: a family of scenes where shadow rays meet the plane's blurred reflection
(lights on both sides of the plane, transparent and reflective objects) renders at ray_depth 8
in a small factor of its time at ray_depth 4. A shadow ray that set off the plane's
reflection rays, which lit objects with more shadow rays through the plane, made each level
of depth cost some twenty times the one before: such a render would not end.

Each scene is rendered at both depths alternately, RUNS times, and timed by the render phase
that `render --stats` reports (start-up and loading left out); the guard fails (exit
status 1) when a median ratio depth 8 / depth 4 is above FACTOR, or when a render does not
end within TIMEOUT seconds.

usage: bench/ray_depth_guard.py [RUNS] [FACTOR] [PROGRAM]   (after ./scripts/build.sh)
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

TIMEOUT = 120
PLANE = {"server": "Vethra_Horizel",
         "settings": {"Kr": 0.2, "refl_blur": 0.05, "color": [0.6, 0.6, 0.6]}}
BELOW = {"name": "Below", "type": "point", "position": [0, -10, 0], "shadow": "raytrace"}
ABOVE = {"name": "Above", "type": "point", "position": [3, 6, -4], "shadow": "raytrace"}
GLASS = {"shape": "sphere", "position": [0, 1, 0], "radius": 0.8,
         "surface": {"transparency": 0.3}}


def scene(lights, objects, plane=PLANE):
    return {"render": {"width": 96, "height": 54, "samples": 1, "threads": 1},
            "camera": {"position": [0, 2, -6], "target": [0, 0.5, 0], "fov": 50},
            "lights": lights, "objects": objects, "volumetrics": [plane]}


# The scenes of the family: what reaches the plane from a shadow ray differs in each.
FAMILY = {
    # The scene of the report: a light under the plane, a transparent sphere above it.
    "below_glass": scene([BELOW], [GLASS]),
    # Lights on both sides, a mirror sphere and a transparent, reflective box. They stand
    # clear of the plane: a mirror resting on a blurred mirror traps reflection rays between
    # them, whose number grows with depth whatever shadow rays do.
    "both_sides": scene([BELOW, ABOVE], [
        GLASS,
        {"shape": "sphere", "position": [-1.6, 1.4, 0.8], "radius": 0.6,
         "surface": {"reflection": 0.6}},
        {"shape": "box", "position": [1.6, 1.0, 0.5], "size": 1,
         "surface": {"transparency": 0.5, "reflection": 0.2}}]),
    # A transparent plane that refracts as well, seen by shadow rays from both lights.
    "clear_plane": scene([BELOW, ABOVE], [GLASS], {
        "server": "Vethra_Horizel",
        "settings": {"Kr": 0.3, "refl_blur": 0.1, "Kt": 0.5, "eta": 1.3, "tran_blur": 0.05}}),
    # A soft light under the plane: several shadow rays a point, each meeting it.
    "area_below": scene([dict(BELOW, type="area", size=2, samples=4), ABOVE], [GLASS]),
}


def render_seconds(command):
    """Runs a render with --stats; returns the seconds of its render phase."""
    done = subprocess.run(command, check=True, capture_output=True, text=True,
                          timeout=TIMEOUT)
    return float(re.search(r"render ([0-9.]+) s", done.stdout).group(1))


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    factor = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    program = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, "..", "build", "bin",
                                                                  "horizel")
    failed = False
    with tempfile.TemporaryDirectory() as out:
        for name, base in FAMILY.items():
            commands = {}
            for depth in (4, 8):
                s = json.loads(json.dumps(base))
                s["render"]["ray_depth"] = depth
                path = os.path.join(out, f"{name}_{depth}.json")
                with open(path, "w") as f:
                    json.dump(s, f)
                commands[depth] = [program, "render", path, "-q", "--stats",
                                   "-o", f"{out}/{name}_{depth}.exr"]
            try:
                times = {4: [], 8: []}
                for _ in range(runs):
                    for depth in (4, 8):
                        times[depth].append(render_seconds(commands[depth]))
            except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
                print(f"{name:>12}: a render failed or did not end within {TIMEOUT} s")
                failed = True
                continue
            m4, m8 = statistics.median(times[4]), statistics.median(times[8])
            ratio = m8 / m4
            verdict = "ok" if ratio <= factor else f"ABOVE {factor}"
            print(f"{name:>12}: ray_depth 4 {m4:.3f} s, ray_depth 8 {m8:.3f} s, "
                  f"ratio {ratio:.2f} ({verdict})")
            failed = failed or ratio > factor
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
