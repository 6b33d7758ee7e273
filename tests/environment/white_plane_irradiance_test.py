#!/usr/bin/env python3
"""A white diffuse plane with nothing above it, lit by "backdrop" radiosity under an
environment, against the light the panorama's own pixels give; and the underside of a white
board above the plane, which sees the panorama's lower half unless the plane blocks it.

Under a panorama of one colour c every radiosity ray sees c, so the plane shows exactly
c × its diffuse amount. Under a real panorama the plane shows the cosine-weighted mean of
the upper hemisphere (E / pi), which numpy computes here from the same file, pixel by pixel:
a pixel between polar angles t0 and t1 and headings dphi wide gives
dphi · (sin² t1 − sin² t0) / 2 of ∫ cos dw. Rendered at a high ray count the two agree
within 1%.

Usage: white_plane_irradiance_test.py HORIZEL PANORAMA_FOLDER
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import OpenImageIO as oiio

HORIZEL = None
PANORAMAS = None


def read_rgb(path):
    image = oiio.ImageInput.open(path)
    if image is None:
        raise RuntimeError("cannot read " + path + ": " + oiio.geterror())
    pixels = image.read_image(0, 0, 0, 3, "float")
    image.close()
    return np.asarray(pixels, dtype=np.float64)


def upper_hemisphere_mean(rgb):
    """E / pi for a surface facing +Y: the top half of the picture is above the horizon."""
    height, width, _ = rgb.shape
    rgb = np.where(np.isfinite(rgb) & (rgb > 0), rgb, 0.0)
    t0 = np.pi * np.arange(height) / height
    t1 = np.pi * (np.arange(height) + 1) / height
    row_weight = (2 * np.pi / width) * (np.sin(np.minimum(t1, np.pi / 2)) ** 2 -
                                        np.sin(np.minimum(t0, np.pi / 2)) ** 2) / 2
    row_weight[t0 >= np.pi / 2] = 0
    irradiance = np.einsum("y,yxc->c", row_weight, rgb)
    return irradiance / np.pi


def lower_hemisphere_mean(rgb):
    """E / pi for a surface facing -Y: the panorama upside down, its lower half on top."""
    return upper_hemisphere_mean(rgb[::-1])


def render(scene, folder):
    scene_path = os.path.join(folder, "scene.json")
    out = os.path.join(folder, "plane.exr")
    with open(scene_path, "w") as f:
        json.dump(scene, f)
    run = subprocess.run([HORIZEL, "render", scene_path, "-o", out],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError("horizel failed (%d): %s" % (run.returncode, run.stderr))
    return read_rgb(out), run.stderr


def white_plane_scene(panorama, rays):
    # Looking straight down at the plane: every pixel sees it, nothing stands above it.
    return {
        "render": {"width": 8, "height": 8, "samples": 4, "threads": 2},
        "camera": {"position": [0, 5, 0], "rotation": [0, 90, 0], "fov": 30},
        "environment": {"file": panorama},
        "radiosity": {"mode": "backdrop", "rays": rays},
        "volumetrics": [{"server": "Vethra_Horizel",
                         "settings": {"altitude": 0, "color": [1, 1, 1], "Kd": 1,
                                      "Ks": 0, "Kr": 0}}],
    }


def underside_scene(panorama, rays, plane_meets_radiosity):
    # A white board 0.5 above the plane, seen from under it: its underside faces straight
    # down, as the lowest point of a ball on the plane does, and nothing else lights it.
    return {
        "render": {"width": 8, "height": 8, "samples": 4, "threads": 2},
        "camera": {"position": [0, 0.25, 0], "rotation": [0, -90, 0], "fov": 30},
        "environment": {"file": panorama},
        "radiosity": {"mode": "backdrop", "rays": rays, "volumetrics": plane_meets_radiosity},
        "objects": [{"shape": "quad", "position": [0, 0.5, 0], "size": [20, 0, 20],
                     "surface": {"color": [1, 1, 1], "diffuse": 1}}],
        "volumetrics": [{"server": "Vethra_Horizel", "settings": {"altitude": 0}}],
    }


class WhitePlaneUnderAnEnvironment(unittest.TestCase):
    def test_a_panorama_of_one_colour_is_seen_exactly(self):
        with tempfile.TemporaryDirectory() as folder:
            panorama = os.path.join(folder, "grey.exr")
            colour = (0.25, 0.5, 2.0)
            flat = oiio.ImageBuf(oiio.ImageSpec(64, 32, 3, "float"))
            oiio.ImageBufAlgo.fill(flat, colour)
            self.assertTrue(flat.write(panorama), flat.geterror())
            for rays in (1, 16, 64):
                picture, _ = render(white_plane_scene(panorama, rays), folder)
                np.testing.assert_allclose(picture, np.broadcast_to(colour, picture.shape),
                                           rtol=1e-6, err_msg="rays %d" % rays)

    def test_real_panoramas_converge_to_their_upper_hemisphere(self):
        for name in ("forest", "courtyard", "sunset"):
            panorama = os.path.join(PANORAMAS, name + ".exr")
            want = upper_hemisphere_mean(read_rgb(panorama))
            with tempfile.TemporaryDirectory() as folder:
                picture, _ = render(white_plane_scene(panorama, 4096), folder)
            got = picture.reshape(-1, 3).mean(axis=0)
            np.testing.assert_allclose(got, want, rtol=0.01, err_msg=name)
            self.assertTrue(np.all(np.isfinite(picture)), name)


class AFaceLookingDownOverThePlane(unittest.TestCase):
    def test_sees_the_panoramas_lower_half_unless_radiosity_rays_meet_the_plane(self):
        for name in ("forest", "courtyard"):
            panorama = os.path.join(PANORAMAS, name + ".exr")
            want = lower_hemisphere_mean(read_rgb(panorama))
            self.assertTrue(np.all(want > 0), name)
            with tempfile.TemporaryDirectory() as folder:
                open_floor, _ = render(underside_scene(panorama, 4096, False), folder)
                blocked, _ = render(underside_scene(panorama, 4096, True), folder)
            np.testing.assert_allclose(open_floor.reshape(-1, 3).mean(axis=0), want, rtol=0.01,
                                       err_msg=name)
            # The plane stands between the face and the whole lower hemisphere.
            np.testing.assert_array_equal(blocked, np.zeros_like(blocked), err_msg=name)


if __name__ == "__main__":
    HORIZEL, PANORAMAS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
