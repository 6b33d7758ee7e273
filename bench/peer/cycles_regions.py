#!/usr/bin/python3
"""Means of two renders of one scene over its regions: the ground, and each ball whole and its
upper and lower half, with their ratio.

usage: cycles_regions.py SCENE.json PASSES.exr HORIZEL.exr CYCLES.exr [TITLE]
       cycles_regions.py --same HORIZEL.exr CYCLES.exr

PASSES.exr is horizel's render of SCENE with `--passes position,coverage` (one sample, so
that each pixel's position is the point at its centre). A ball's pixels are those whose
position lies within its radius (plus 1e-4 of it) of its centre; its upper half those above
the centre's height, its lower half those below. The ground's pixels are those the plane
covers wholly (plane.A of 1) and no ball. Each region is then shrunk by one pixel on every
side, so that no pixel on an edge, whose colour mixes two regions by each renderer's own
filter, is counted.

The ratio column is horizel over Cycles, per channel and of the luminance (Rec. 709 weights).

With --same the two pictures are compared as wholes (they show the bare panorama): the mean
of each and the mean absolute difference over blocks of 4 x 4 and 1 pixel, relative to the
mean; it exits 1 when the blocks differ by more than 2%, which a turned, mirrored or shifted
panorama or camera does by far.
"""

import json
import sys

import numpy as np
import OpenImageIO as oiio

LUMA = np.array([0.2126, 0.7152, 0.0722])


def read(path, channels):
    buf = oiio.ImageBuf(path)
    if buf.has_error:
        sys.exit(f"cycles_regions.py: {path}: {buf.geterror()}")
    spec = buf.spec()
    names = list(spec.channelnames)
    pixels = buf.get_pixels(oiio.FLOAT).reshape(spec.height, spec.width, spec.nchannels)
    missing = [c for c in channels if c not in names]
    if missing:
        sys.exit(f"cycles_regions.py: {path}: no channel {missing} (has {names})")
    return np.stack([pixels[..., names.index(c)] for c in channels], axis=-1)


def shrink(mask):
    """The mask less every pixel with a neighbour (of the 8) outside it or outside the frame."""
    padded = np.pad(mask, 1, constant_values=False)
    out = mask.copy()
    h, w = mask.shape
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            out &= padded[1 + dy:1 + dy + h, 1 + dx:1 + dx + w]
    return out


def regions(scene_file, passes_file):
    with open(scene_file) as f:
        scene = json.load(f)
    p = read(passes_file, ["P.X", "P.Y", "P.Z"])
    coverage = read(passes_file, ["plane.A"])[..., 0]
    balls = []
    any_ball = np.zeros(coverage.shape, bool)
    for i, obj in enumerate(scene.get("objects", [])):
        if obj.get("shape") != "sphere":
            continue
        centre = np.array(obj.get("position", [0, 0, 0]), float)
        radius = float(obj.get("radius", 0.5))
        inside = np.linalg.norm(p - centre, axis=-1) <= radius * (1 + 1e-4)
        inside &= coverage < 0.5
        any_ball |= inside
        name = obj.get("name", f"Object{i + 1}")
        balls.append((name, inside))
        balls.append((name + " upper", inside & (p[..., 1] > centre[1])))
        balls.append((name + " lower", inside & (p[..., 1] < centre[1])))
    ground = (coverage >= 1.0) & ~any_ball
    return [(n, shrink(m)) for n, m in [("ground", ground)] + balls]


def fmt(rgb):
    return " ".join(f"{v:7.4f}" for v in rgb)


def compare_regions(scene_file, passes_file, horizel_file, cycles_file, title):
    h = read(horizel_file, ["R", "G", "B"])
    c = read(cycles_file, ["R", "G", "B"])
    if h.shape != c.shape:
        sys.exit(f"cycles_regions.py: {horizel_file} is {h.shape[1]}x{h.shape[0]}, "
                 f"{cycles_file} {c.shape[1]}x{c.shape[0]}")
    print(title)
    print(f"  {'region':<18}{'pixels':>7}  {'horizel R G B':^23}  {'Cycles R G B':^23}"
          f"  {'horizel / Cycles R G B':^23}  {'luminance':>9}")
    for name, mask in regions(scene_file, passes_file):
        n = int(mask.sum())
        if n == 0:
            print(f"  {name:<18}{0:>7}  (not in the picture)")
            continue
        hm = h[mask].astype(np.float64).mean(axis=0)
        cm = c[mask].astype(np.float64).mean(axis=0)
        ratio = hm / cm
        lum = (hm @ LUMA) / (cm @ LUMA)
        print(f"  {name:<18}{n:>7}  {fmt(hm)}  {fmt(cm)}  {fmt(ratio)}  {lum:9.4f}"
              f"  ({100 * (lum - 1):+.2f}%)")


def blocks(a, k):
    h, w = a.shape[0] // k * k, a.shape[1] // k * k
    return a[:h, :w].reshape(h // k, k, w // k, k, -1).mean(axis=(1, 3))


def compare_whole(horizel_file, cycles_file):
    h = read(horizel_file, ["R", "G", "B"]).astype(np.float64)
    c = read(cycles_file, ["R", "G", "B"]).astype(np.float64)
    if h.shape != c.shape:
        sys.exit("cycles_regions.py: the pictures differ in size")
    mean = c.mean()
    block = np.abs(blocks(h, 4) - blocks(c, 4)).mean() / mean
    pixel = np.abs(h - c).mean() / mean
    print(f"  mean RGB horizel {fmt(h.mean(axis=(0, 1)))}, Cycles {fmt(c.mean(axis=(0, 1)))}; "
          f"mean |difference| / mean: {100 * block:.2f}% over 4x4 blocks, "
          f"{100 * pixel:.2f}% per pixel")
    return block <= 0.02


def main(argv):
    if len(argv) == 3 and argv[0] == "--same":
        return 0 if compare_whole(argv[1], argv[2]) else 1
    if len(argv) in (4, 5):
        compare_regions(*argv[:4], argv[4] if len(argv) == 5 else "")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


sys.exit(main(sys.argv[1:]))
