"""Builds a horizel scene file's equivalent in Blender and renders it with Cycles.

Run by Blender, not by Python:
  blender -b --factory-startup --python bench/peer/cycles_scene.py -- \
      SCENE.json OUT.exr BOUNCES SAMPLES

It reads the subset of the scene format that bench/peer/cycles_balls.json uses and refuses
anything else, so that the two renderers never see different scenes unnoticed:
  - render width and height; the camera (position with target or rotation, horizontal fov);
  - the environment panorama (file, intensity, rotation);
  - sphere objects with a Lambert surface (colour times diffuse; no specular, reflection,
    transparency or luminosity);
  - the module's plane (altitude, colour times Kd; no Ks, Kr, Kt, Kl), as a large square.
BOUNCES 0 is direct light only (light from the panorama straight to the surface, geometry
in the way); 1 adds one diffuse bounce. The picture is a linear float OpenEXR, with no view
transform, no denoising, no adaptive sampling, no clamping and a one-pixel box filter.

Coordinates: horizel is left-handed with +X right, +Y up, +Z forward; Blender is right-handed
with +Z up. A horizel point (x, y, z) is Blender's (x, z, y): right stays right, up is up,
forward is Blender's +Y, and swapping two axes turns the handedness.

Panorama: horizel's picture centre looks along its +Z (Blender's +Y) and the picture runs
towards +X; Blender's equirectangular lookup puts the centre along its +X and runs towards
-Y. A heading h in horizel turns the centre to (sin h, 0, cos h). The lookup vector is
therefore turned about Blender's Z by h - 90 degrees (a Mapping node before the texture).
"""

import json
import math
import os
import sys

import bpy
from mathutils import Matrix, Vector

PLANE_HALF_SIZE = 1000.0  # metres: from the balls' lowest points the sky below the ground's
# edge is under 0.03 degrees high, from the camera under a tenth of a pixel.


def fail(message):
    print("cycles_scene.py: " + message, file=sys.stderr)
    sys.exit(2)


def only_keys(section, name, allowed):
    extra = set(section) - set(allowed)
    if extra:
        fail(f"{name}: this peer scene does not translate {sorted(extra)}")


def to_blender(p):
    return Vector((p[0], p[2], p[1]))


def camera_axes(cam):
    """forward, right, up of a horizel camera, in horizel coordinates."""
    if "target" in cam:
        pos = cam.get("position", [0, 0, 0])
        d = [cam["target"][i] - pos[i] for i in range(3)]
        h = math.atan2(d[0], d[2])
        p = math.atan2(-d[1], math.hypot(d[0], d[2]))
        b = 0.0
    else:
        h, p, b = (math.radians(a) for a in cam.get("rotation", [0, 0, 0]))
    fwd = (math.sin(h) * math.cos(p), -math.sin(p), math.cos(h) * math.cos(p))
    r0 = (math.cos(h), 0.0, -math.sin(h))
    u0 = (math.sin(h) * math.sin(p), math.cos(p), math.cos(h) * math.sin(p))
    right = tuple(math.cos(b) * r0[i] - math.sin(b) * u0[i] for i in range(3))
    up = tuple(math.sin(b) * r0[i] + math.cos(b) * u0[i] for i in range(3))
    return fwd, right, up


def diffuse_material(name, rgb):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nodes = mat.node_tree.nodes
    nodes.clear()
    bsdf = nodes.new("ShaderNodeBsdfDiffuse")
    bsdf.inputs["Color"].default_value = (rgb[0], rgb[1], rgb[2], 1.0)
    bsdf.inputs["Roughness"].default_value = 0.0  # Lambert
    out = nodes.new("ShaderNodeOutputMaterial")
    mat.node_tree.links.new(bsdf.outputs["BSDF"], out.inputs["Surface"])
    return mat


def lambert_colour(name, surface, colour_key, diffuse_key, zero_keys):
    for k in zero_keys:
        if surface.get(k, 0) != 0:
            fail(f"{name}: {k} must be 0 (Lambert only)")
    kd = surface.get(diffuse_key, 1.0)
    return [c * kd for c in surface.get(colour_key, [0.78, 0.78, 0.78])]


def build(scene_file):
    with open(scene_file) as f:
        horizel = json.load(f)
    only_keys(horizel, "scene",
              ["render", "camera", "environment", "radiosity", "objects", "volumetrics"])

    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene

    render = horizel.get("render", {})
    scene.render.resolution_x = render.get("width", 960)
    scene.render.resolution_y = render.get("height", 540)
    scene.render.resolution_percentage = 100
    scene.render.pixel_aspect_x = scene.render.pixel_aspect_y = 1

    # Camera: Blender's looks along its local -Z with +Y up.
    cam_json = horizel.get("camera", {})
    only_keys(cam_json, "camera", ["name", "position", "target", "rotation", "fov"])
    fwd, right, up = camera_axes(cam_json)
    f, r, u = to_blender(fwd), to_blender(right), to_blender(up)
    cam_data = bpy.data.cameras.new("Camera")
    cam_data.type = "PERSP"
    cam_data.sensor_fit = "HORIZONTAL"
    cam_data.angle = math.radians(cam_json.get("fov", 50))
    cam_data.clip_start = 1e-3
    cam_data.clip_end = 1e5
    cam = bpy.data.objects.new("Camera", cam_data)
    m = Matrix.Identity(4)
    for i in range(3):
        m[i][0], m[i][1], m[i][2] = r[i], u[i], -f[i]
    m.translation = to_blender(cam_json.get("position", [0, 0, 0]))
    cam.matrix_world = m
    scene.collection.objects.link(cam)
    scene.camera = cam

    # World: the panorama, or black.
    world = bpy.data.worlds.new("World")
    scene.world = world
    world.use_nodes = True
    nodes = world.node_tree.nodes
    links = world.node_tree.links
    nodes.clear()
    background = nodes.new("ShaderNodeBackground")
    out = nodes.new("ShaderNodeOutputWorld")
    links.new(background.outputs["Background"], out.inputs["Surface"])
    env = horizel.get("environment")
    if env is None:
        fail("the scene needs an environment panorama")
    only_keys(env, "environment", ["file", "intensity", "rotation"])
    coords = nodes.new("ShaderNodeTexCoord")
    mapping = nodes.new("ShaderNodeMapping")
    mapping.vector_type = "POINT"
    mapping.inputs["Rotation"].default_value = (
        0.0, 0.0, math.radians(env.get("rotation", 0) - 90.0))
    tex = nodes.new("ShaderNodeTexEnvironment")
    tex.projection = "EQUIRECTANGULAR"
    tex.interpolation = "Linear"
    tex.image = bpy.data.images.load(
        os.path.join(os.path.dirname(os.path.abspath(scene_file)), env["file"]))
    tex.image.colorspace_settings.name = "Linear"
    links.new(coords.outputs["Generated"], mapping.inputs["Vector"])
    links.new(mapping.outputs["Vector"], tex.inputs["Vector"])
    links.new(tex.outputs["Color"], background.inputs["Color"])
    background.inputs["Strength"].default_value = env.get("intensity", 1.0)
    world.cycles.sampling_method = "MANUAL"
    world.cycles.sample_map_resolution = max(tex.image.size[0], 1024)

    # Objects: spheres, as finely divided smooth-shaded UV spheres.
    for i, obj in enumerate(horizel.get("objects", [])):
        name = obj.get("name", f"Object{i + 1}")
        only_keys(obj, name, ["name", "shape", "position", "radius", "surface"])
        if obj.get("shape") != "sphere":
            fail(f"{name}: only spheres are translated")
        surface = obj.get("surface", {})
        only_keys(surface, name + ".surface",
                  ["color", "diffuse", "specular", "reflection", "transparency", "luminosity"])
        rgb = lambert_colour(name, surface, "color", "diffuse",
                             ["specular", "reflection", "transparency", "luminosity"])
        bpy.ops.mesh.primitive_uv_sphere_add(segments=256, ring_count=128,
                                             radius=obj.get("radius", 0.5),
                                             location=to_blender(obj.get("position", [0, 0, 0])))
        ball = bpy.context.active_object
        ball.name = name
        bpy.ops.object.shade_smooth()
        ball.data.materials.append(diffuse_material(name, rgb))

    # The plane: a large square at its altitude.
    planes = horizel.get("volumetrics", [])
    if len(planes) > 1:
        fail("one plane at most")
    for plane in planes:
        only_keys(plane, "volumetrics[0]", ["server", "settings"])
        settings = plane.get("settings", {})
        only_keys(settings, "volumetrics[0].settings",
                  ["altitude", "color", "Kd", "Ks", "Kr", "Kt", "Kl"])
        rgb = lambert_colour("plane", settings, "color", "Kd", ["Ks", "Kr", "Kt", "Kl"])
        bpy.ops.mesh.primitive_plane_add(size=2 * PLANE_HALF_SIZE,
                                         location=(0, 0, settings.get("altitude", 0)))
        ground = bpy.context.active_object
        ground.name = "Ground"
        ground.data.materials.append(diffuse_material("Ground", rgb))
    return scene


def configure(scene, bounces, samples):
    scene.render.engine = "CYCLES"
    cycles = scene.cycles
    cycles.device = "CPU"
    cycles.samples = samples
    cycles.use_adaptive_sampling = False
    cycles.use_denoising = False
    cycles.seed = 1
    cycles.pixel_filter_type = "BOX"
    cycles.filter_width = 1.0
    cycles.max_bounces = bounces
    cycles.diffuse_bounces = bounces
    cycles.glossy_bounces = 0
    cycles.transmission_bounces = 0
    cycles.volume_bounces = 0
    cycles.transparent_max_bounces = 0
    cycles.caustics_reflective = False
    cycles.caustics_refractive = False
    cycles.sample_clamp_direct = 0.0
    cycles.sample_clamp_indirect = 0.0
    cycles.blur_glossy = 0.0
    scene.render.threads_mode = "AUTO"
    scene.render.film_transparent = False
    scene.render.use_persistent_data = False
    scene.view_settings.view_transform = "Standard"
    scene.view_settings.look = "None"
    scene.view_settings.exposure = 0.0
    scene.view_settings.gamma = 1.0
    fmt = scene.render.image_settings
    fmt.file_format = "OPEN_EXR"
    fmt.color_mode = "RGB"
    fmt.color_depth = "32"
    fmt.exr_codec = "ZIP"


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(argv) != 4:
        fail("usage: blender -b --factory-startup --python cycles_scene.py -- "
             "SCENE.json OUT.exr BOUNCES SAMPLES")
    scene_file, out_file, bounces, samples = argv[0], argv[1], int(argv[2]), int(argv[3])
    scene = build(scene_file)
    configure(scene, bounces, samples)
    scene.render.filepath = out_file
    scene.render.use_file_extension = False
    bpy.ops.render.render(write_still=True)


main()
