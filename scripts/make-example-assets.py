#!/usr/bin/python3
"""Makes the files the example scenes read besides themselves, so that their licence is the
project's: examples/knot.obj (a trefoil knot, a closed tube of quads) and examples/tile.png (a square stone tile with its joint, for image
texture layers).

Run from anywhere: /usr/bin/python3 scripts/make-example-assets.py
The knot needs only Python; the tile needs numpy and OpenImageIO's Python module
(scripts/install-example-deps.sh installs both). Both files are committed; run this again
only to change them, and look at the examples that use them afterwards.
"""
import math
import os
import sys

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def knot_point(t):
    """A point of the trefoil knot at t in [0, 2*pi): x and y within about +-3, z within +-1."""
    return (math.sin(t) + 2 * math.sin(2 * t),
            math.cos(t) - 2 * math.cos(2 * t),
            -math.sin(3 * t))


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    n = math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)
    return (a[0] / n, a[1] / n, a[2] / n)


def write_knot(path, rings=120, sides=12, radius=0.42):
    """A closed tube along the knot: `rings` rings of `sides` vertices, each joined to the next
    (the last to the first) by quads, which the reader triangulates."""
    vertices, faces = [], []
    up = (0.0, 0.0, 1.0)
    for i in range(rings):
        t = 2 * math.pi * i / rings
        p = knot_point(t)
        tangent = unit(sub(knot_point(t + 1e-4), knot_point(t - 1e-4)))
        side = unit(cross(tangent, up))
        normal = cross(side, tangent)
        for j in range(sides):
            a = 2 * math.pi * j / sides
            c, s = math.cos(a) * radius, math.sin(a) * radius
            vertices.append(tuple(p[k] + side[k] * c + normal[k] * s for k in range(3)))
    # OBJ indices count from 1.
    count = rings * sides
    for i in range(rings):
        for j in range(sides):
            a = i * sides + j
            b = i * sides + (j + 1) % sides
            faces.append((a + 1, b + 1, (b + sides) % count + 1, (a + sides) % count + 1))
    with open(path, "w") as f:
        f.write("# A trefoil knot for the example scenes, made by scripts/make-example-assets.py\n")
        f.write("o Knot\n")
        for v in vertices:
            f.write("v %.5f %.5f %.5f\n" % v)
        for face in faces:
            f.write("f " + " ".join(str(i) for i in face) + "\n")


def write_tile(path, size=256):
    """A stone tile: a mottled face with a dark joint along its edges and a few veins."""
    import numpy as np
    import OpenImageIO as oiio

    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:size, 0:size] / size
    # Mottling: a few octaves of smoothed random values, summed.
    face = np.zeros((size, size))
    for octave, weight in ((8, 0.5), (16, 0.3), (64, 0.2)):
        grid = rng.random((octave + 1, octave + 1))
        gx, gy = x * octave, y * octave
        ix, iy = gx.astype(int), gy.astype(int)
        fx, fy = gx - ix, gy - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        top = grid[iy, ix] * (1 - fx) + grid[iy, ix + 1] * fx
        bottom = grid[iy + 1, ix] * (1 - fx) + grid[iy + 1, ix + 1] * fx
        face += weight * (top * (1 - fy) + bottom * fy)
    # Veins: thin dark bands along a wavy diagonal.
    veins = np.abs(np.sin(14 * (x + 0.6 * y) + 3 * face))
    face = face * (0.75 + 0.25 * np.clip(veins * 4, 0, 1))
    stone = np.stack([0.62 + 0.3 * face, 0.56 + 0.28 * face, 0.48 + 0.25 * face], axis=-1)
    # The joint: dark within 4% of every edge, softened over a further 2%.
    edge = np.minimum(np.minimum(x, 1 - x), np.minimum(y, 1 - y))
    joint = np.clip((0.06 - edge) / 0.02, 0, 1)[..., None]
    mortar = np.array([0.16, 0.15, 0.14])
    pixels = np.clip(stone * (1 - joint) + mortar * joint, 0, 1)
    out = oiio.ImageOutput.create(path)
    if not out:
        sys.exit("cannot write " + path + ": " + oiio.geterror())
    out.open(path, oiio.ImageSpec(size, size, 3, oiio.UINT8))
    out.write_image((pixels * 255 + 0.5).astype(np.uint8))
    out.close()


if __name__ == "__main__":
    write_knot(os.path.join(EXAMPLES, "knot.obj"))
    write_tile(os.path.join(EXAMPLES, "tile.png"))
