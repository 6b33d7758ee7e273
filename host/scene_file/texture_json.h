// Textures and channel values from scene file JSON.
//
// A texture is a list of layers, the first at the bottom:
//   {"type": "checker" | "grid" | "noise" | "image" | "gradient", "opacity": 1,
//    "blend": "normal" | "additive" | "subtractive" | "multiply", "invert": false,
//    "color": [r,g,b], "color2": [r,g,b], "value": 1, "value2": 0,
//    "size": s | [x,y,z], "center": [x,y,z], "rotation": [h,p,b], "axis": "x" | "y" | "z",
//    "image": scene image name, "octaves": 4, "line_width": 0.1,
//    "input": gradient input name, "item": picked item name, "keys": [[input, v | [r,g,b]]]}
// A channel value is a number, [r,g,b], or
//   {"value": ..., "envelope": [[time, value(, shape)], ...], "texture": [layer, ...]}.
//
// Errors throw SceneError naming the key path at fault; nothing is changed by a layer list
// that fails.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/json/json_values.h"
#include "lwtypes.h"

namespace horizel::host {

// Replaces the texture's layers by those of `layers`.
void applyTextureJson(LWTextureID texture, const JsonValue &layers);
// The same for layers made in code, or whose places in a file are not known: faults name the
// key path `keyPath` only.
void applyTextureJson(LWTextureID texture, const nlohmann::json &layers,
                      const std::string &keyPath);

// Sets a parameter's value, envelopes and texture from a channel value.
void applyParamJson(LWVParmID parm, const JsonValue &value);
void applyParamJson(LWVParmID parm, const nlohmann::json &value, const std::string &keyPath);

}  // namespace horizel::host
