#!/usr/bin/python3
"""Writes a variant of a horizel scene for bench/peer/cycles_compare.sh.

usage: cycles_variants.py SCENE.json KIND OUT.json

KIND:
  sky          the bare panorama through the scene's camera: no objects, no plane, no
               radiosity (to check that both renderers turn the panorama and the camera alike)
  sky-up       the same through a wide camera looking up towards the panorama's brightest
               pixel, from the height of the scene's camera
  rays-meet    direct light with the radiosity rays meeting the plane
               ("radiosity": {"mode": "backdrop", "volumetrics": true})
  one-bounce   one bounce of light, the plane among the surfaces the rays meet
               ("radiosity": {"mode": "montecarlo", "bounces": 1, "volumetrics": true})
  quad         the plane replaced by a large quad of the same colour, which radiosity rays
               meet as any geometry: what horizel gives when they meet the ground
A relative panorama file is made absolute, so that OUT.json may lie in any folder.
"""

import json
import os
import sys

import numpy as np
import OpenImageIO as oiio


def brightest_heading(env):
    """Heading and elevation, in degrees, of the panorama's brightest pixel, turned by its
    rotation (the scene format's mapping: theta = pi v, phi = 2 pi (u - 0.5) + rotation)."""
    buf = oiio.ImageBuf(env["file"])
    spec = buf.spec()
    pixels = buf.get_pixels(oiio.FLOAT).reshape(spec.height, spec.width, spec.nchannels)
    y, x = np.unravel_index(pixels[..., :3].sum(axis=-1).argmax(), pixels.shape[:2])
    u, v = (x + 0.5) / spec.width, (y + 0.5) / spec.height
    return 360 * (u - 0.5) + env.get("rotation", 0), 90 - 180 * v


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    scene_file, kind, out_file = argv
    with open(scene_file) as f:
        scene = json.load(f)
    env = scene.get("environment")
    if env and not os.path.isabs(env["file"]):
        env["file"] = os.path.join(os.path.dirname(os.path.abspath(scene_file)), env["file"])
    rays = scene.get("radiosity", {}).get("rays", 64)

    if kind in ("sky", "sky-up"):
        for key in ("objects", "volumetrics", "radiosity"):
            scene.pop(key, None)
        scene["render"]["samples"] = 4
        if kind == "sky-up":
            heading, elevation = brightest_heading(env)
            height = scene["camera"].get("position", [0, 0, 0])[1]
            # Looking 10 degrees above the bright spot, so that the horizon shows too.
            scene["camera"] = {"position": [0, height, 0],
                               "rotation": [heading, -min(elevation + 10, 80), 0], "fov": 100}
    elif kind == "rays-meet":
        scene["radiosity"] = {"mode": "backdrop", "rays": rays, "volumetrics": True}
    elif kind == "one-bounce":
        scene["radiosity"] = {"mode": "montecarlo", "bounces": 1, "rays": rays,
                              "volumetrics": True}
    elif kind == "quad":
        (plane,) = scene.pop("volumetrics")
        s = plane.get("settings", {})
        size = 2000  # metres, as the Blender scene's ground
        scene["objects"].append({
            "name": "Ground quad", "shape": "quad", "position": [0, s.get("altitude", 0), 0],
            "size": [size, 1, size],
            "surface": {"color": s.get("color", [0.78, 0.78, 0.78]), "diffuse": s.get("Kd", 1),
                        "specular": s.get("Ks", 0), "reflection": s.get("Kr", 0)}})
    else:
        print(f"cycles_variants.py: unknown kind {kind!r}", file=sys.stderr)
        return 2
    with open(out_file, "w") as f:
        json.dump(scene, f, indent=1)
    return 0


sys.exit(main(sys.argv[1:]))
