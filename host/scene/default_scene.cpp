/*
 * Holds the default scene as one JSON string literal and returns a pointer to it. The text has
 * static storage, so the caller may keep the pointer and must not free it.
 */
#include "host/scene/default_scene.h"

namespace horizel::host {

// The same text as examples/default.json (a test keeps the two equal).
const char *defaultSceneText() {
  // The raw literal runs up to the closing )json marker, so the JSON needs no escaped quotes. Its
  // numbers depend on each other: each ball's height equals its radius (0.8, 0.6 and 1.0) and the
  // crate's, 0.5, is half its size, so they rest on the ground at altitude 0; resize one and its
  // height must follow. The fog has the backdrop's colour, so ground far away fades into the
  // background without an edge.
  return R"json({
  "render": {"width": 960, "height": 540, "samples": 4, "ray_depth": 4},
  "camera": {"position": [0, 1.7, -7.5], "target": [0, 0.7, 0], "fov": 55},
  "backdrop": {"color": [0.62, 0.72, 0.86]},
  "ambient": {"color": [0.75, 0.82, 1.0], "intensity": 0.18},
  "fog": {"type": "nonlinear1", "min_distance": 8, "max_distance": 90,
          "min_amount": 0, "max_amount": 1, "color": [0.62, 0.72, 0.86]},
  "lights": [
    {"name": "Sun", "type": "distant", "rotation": [35, 42, 0], "color": [1, 0.95, 0.86],
     "intensity": 1.0, "shadow": "raytrace", "shadow_color": [0.05, 0.07, 0.14]},
    {"name": "Fill", "type": "point", "position": [-6, 4, -5], "color": [0.75, 0.85, 1],
     "intensity": 0.25, "shadow": "off", "no_specular": true}
  ],
  "objects": [
    {"name": "Red ball", "shape": "sphere", "position": [-1.6, 0.8, 0.6], "radius": 0.8,
     "surface": {"color": [0.8, 0.12, 0.1], "specular": 0.6, "glossiness": 0.55,
                 "reflection": 0.08}},
    {"name": "Glass ball", "shape": "sphere", "position": [0.55, 0.6, -1.4], "radius": 0.6,
     "surface": {"color": [0.85, 0.95, 0.9], "diffuse": 0.05, "specular": 1,
                 "glossiness": 0.9, "reflection": 0.08, "transparency": 0.9,
                 "refraction_index": 1.5, "color_filter": 0.6}},
    {"name": "Mirror ball", "shape": "sphere", "position": [2.4, 1.0, 1.6], "radius": 1.0,
     "surface": {"color": [0.9, 0.8, 0.55], "diffuse": 0.15, "specular": 0.8,
                 "glossiness": 0.8, "reflection": 0.8, "color_highlights": 1}},
    {"name": "Crate", "shape": "box", "position": [0.4, 0.5, 2.6], "rotation": [28, 0, 0],
     "size": [1, 1, 1],
     "surface": {"color": [0.25, 0.45, 0.8], "specular": 0.3, "glossiness": 0.4}}
  ],
  "volumetrics": [
    {"server": "Vethra_Horizel",
     "settings": {
       "altitude": 0,
       "color": {"value": [0.78, 0.78, 0.78],
                 "texture": [{"type": "checker", "color": [0.82, 0.8, 0.74],
                              "color2": [0.32, 0.34, 0.38], "size": 1}]},
       "Ks": 0.25, "gloss": 0.35, "Kr": 0.3, "refl_blur": 0.04, "refl_blur_sample": 2
     }}
  ]
}
)json";
}

}  // namespace horizel::host
