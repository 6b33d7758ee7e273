/*
 * Turns scene file JSON into texture layers and channel values. Each layer is parsed into a
 * LayerSpec before the texture is touched, so a fault in a late layer leaves the old layers in
 * place. applyParamJson does the same for a channel's value and envelope, and passes its "texture"
 * member to applyTextureJson. Gradient inputs are tried on a scratch layer while parsing and set
 * on the real layer afterwards.
 */
#include "host/scene_file/texture_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "host/json/json_values.h"
#include "host/json/message_text.h"
#include "host/scene/scene_limits.h"
#include "host/textures/images.h"
#include "host/textures/texture.h"
#include "host/textures/vparm.h"

namespace horizel::host {

// Colours and values limited so that what is computed from them (times light, times
// intensity) stays finite.
using limits::kMaxLevel;

using nlohmann::json;

namespace {

// A size: one number for all axes, or one per axis; none may be zero.
Vec3 size(const JsonValue &v) {
  Vec3 s = v.numberOrTriple();
  if (s.x == 0 || s.y == 0 || s.z == 0) v.fail("a size must not be zero");
  return s;
}

const int kTypeCodes[] = {LWTLT_CHECKER, LWTLT_GRID, LWTLT_NOISE, LWTLT_IMAGE, LWTLT_GRADIENT};
// Indexed by the position of the matched word in parseLayer's list, so the two must keep the same
// order. "additive" and "add" are positions 1 and 2 and share one code, as do "subtractive" and
// "subtract" at 3 and 4.
const int kBlendCodes[] = {LWTXBLEND_NORMAL,   LWTXBLEND_ADD,      LWTXBLEND_ADD,
                           LWTXBLEND_SUBTRACT, LWTXBLEND_SUBTRACT, LWTXBLEND_MULTIPLY};
const int kShapeCodes[] = {LWSHAPE_LINEAR, LWSHAPE_STEPPED, LWSHAPE_SMOOTH};

// One parsed layer, held until the whole list has passed. Opacity sits outside the settings
// because a layer keeps it as an envelope. The three flags tell a given center, size or rotation
// from a default, so that only given ones override the automatic projection.
struct LayerSpec {
  TextureLayer settings;  // plain settings only
  double opacity = 1;
  std::string input, item;
  bool hasCenter = false, hasSize = false, hasRotation = false;
};

// Changes no layer of `texture`, which is here only to check gradient inputs against its context.
LayerSpec parseLayer(Texture &texture, const JsonValue &v) {
  JsonObject j = v.object({"type", "opacity", "blend", "invert", "color", "color2", "value",
                           "value2", "size", "center", "rotation", "axis", "image", "input", "item",
                           "keys", "octaves", "line_width"});
  LayerSpec spec;
  TextureLayer &l = spec.settings;
  l.type = kTypeCodes[j["type"].word({"checker", "grid", "noise", "image", "gradient"})];
  if (j.has("opacity")) spec.opacity = j["opacity"].number(-kMaxLevel, kMaxLevel);
  if (j.has("blend"))
    l.blend = kBlendCodes[j["blend"].word(
        {"normal", "additive", "add", "subtractive", "subtract", "multiply"})];
  if (j.has("invert")) l.invert = j["invert"].boolean();
  if (j.has("color")) l.color = j["color"].color(-kMaxLevel, kMaxLevel);
  if (j.has("color2")) l.color2 = j["color2"].color(-kMaxLevel, kMaxLevel);
  if (j.has("value")) l.value = j["value"].number(-kMaxLevel, kMaxLevel);
  if (j.has("value2")) l.value2 = j["value2"].number(-kMaxLevel, kMaxLevel);
  spec.hasCenter = j.has("center");
  spec.hasSize = j.has("size");
  spec.hasRotation = j.has("rotation");
  if (spec.hasCenter) l.center = j["center"].triple();
  if (spec.hasSize) l.size = size(j["size"]);
  if (spec.hasRotation) l.setRotation(j["rotation"].triple("[heading, pitch, bank]"));
  if (j.has("axis")) l.axis = int(j["axis"].word({"x", "y", "z"}));
  if (j.has("octaves")) l.octaves = j["octaves"].wholeNumber(1, 16);
  if (j.has("line_width")) l.lineWidth = j["line_width"].number(0, 1);
  if (j.has("image")) {
    JsonValue image = j["image"];
    std::string name = image.string();
    // Images must already be in the store when layers are parsed. A name that is not found is a
    // fault for every layer type, not just for image layers.
    l.image = imageStore().findByName(name);
    if (!l.image) image.fail("no image named " + quotedText(name) + " in \"images\"");
  } else if (l.type == LWTLT_IMAGE) {
    j.failMember("image", "an image layer needs an \"image\"");
  }
  // Read before "input" because the input check needs both.
  if (j.has("item")) spec.item = j["item"].string();
  if (j.has("input")) {
    spec.input = j["input"].string();
    // Check the name and item against this texture's inputs now, on a scratch layer.
    TextureLayer scratch;
    std::string error;
    if (!texture.setGradientInput(scratch, spec.input, spec.item, &error)) {
      // A known input with an unsuitable item is the item's fault.
      bool known = (texture.context() && texture.context()->find(spec.input)) ||
                   hostGradientInput(spec.input) != GradientInput::None;
      j.failMember(known ? "item" : "input", error);
    }
  } else if (l.type == LWTLT_GRADIENT) {
    j.failMember("input", "a gradient layer needs an \"input\"");
  } else if (!spec.item.empty()) {
    // Reached when an item is given without an input on a layer that is not a gradient; a gradient
    // without an input has already failed above.
    j["item"].fail("an item is picked only for a gradient input");
  }
  if (j.has("keys")) {
    JsonList keys = j["keys"].nonEmptyList("[input, value] keys");
    for (size_t i = 0; i < keys.size(); ++i) {
      JsonList k = keys[i].tuple("[input, value] or [input, [r, g, b]]", 2, 2);
      GradientKey key;
      key.input = k[0].number();
      // Both forms fill color and value. [0.5, 0.2] gives value 0.2 and the grey {0.2, 0.2, 0.2},
      // while a colour gets its luminance as value.
      if (k[1].isList()) {
        key.color = k[1].color(-kMaxLevel, kMaxLevel);
        key.value = luminance(key.color);
      } else {
        key.value = k[1].number(-kMaxLevel, kMaxLevel);
        key.color = {key.value, key.value, key.value};
      }
      l.keys.push_back(key);
    }
    // Keys may come in any order in the file. The sort is stable, so keys with equal inputs keep
    // their file order: inputs 1, 0, 1 become 0, then the first 1, then the second.
    std::stable_sort(l.keys.begin(), l.keys.end(),
                     [](const auto &a, const auto &b) { return a.input < b.input; });
  } else if (l.type == LWTLT_GRADIENT) {
    j.failMember("keys", "a gradient layer needs \"keys\"");
  }
  return spec;
}

}  // namespace

void applyTextureJson(LWTextureID textureId, const JsonValue &layers) {
  if (!textureId) layers.fail("no texture to fill");
  Texture &texture = *fromId(textureId);
  JsonList list = layers.list("texture layers");
  std::vector<LayerSpec> specs;
  for (size_t i = 0; i < list.size(); ++i) specs.push_back(parseLayer(texture, list[i]));
  // Nothing is removed until every layer has parsed.
  texture.removeLayers();
  for (const LayerSpec &spec : specs) {
    TextureLayer *l = texture.addLayer(spec.settings.type);
    // Settings are copied one by one so that the new layer keeps its own opacity envelope and
    // automatic projection.
    const TextureLayer &s = spec.settings;
    l->blend = s.blend;
    l->invert = s.invert;
    l->color = s.color;
    l->color2 = s.color2;
    l->value = s.value;
    l->value2 = s.value2;
    l->axis = s.axis;
    l->image = s.image;
    l->octaves = s.octaves;
    l->lineWidth = s.lineWidth;
    l->keys = s.keys;
    l->opacity->clearKeys();
    // A single key after clearing makes the opacity constant over time.
    l->opacity->addKey(0.0, spec.opacity);
    // No error text is asked for, as parseLayer had the same input and item accepted on its
    // scratch layer.
    if (!spec.input.empty()) texture.setGradientInput(*l, spec.input, spec.item, nullptr);
  }
  // Projection: explicit keys override what the automatic size gave each new layer.
  for (size_t i = 0; i < specs.size(); ++i) {
    // The texture was emptied and refilled in list order, so layer i belongs to spec i.
    TextureLayer &l = *texture.layers()[i];
    if (specs[i].hasCenter) l.center = specs[i].settings.center;
    if (specs[i].hasSize) l.size = specs[i].settings.size;
    if (specs[i].hasRotation) l.setRotation(specs[i].settings.rotation);
  }
}

namespace {

// A value of `n` components: a number (every component) or [r, g, b] for three.
void valueOf(const JsonValue &v, int n, double out[3]) {
  if (n == 3) return v.numberOrTriple(-kMaxLevel, kMaxLevel, "[r, g, b]").store(out);
  // All three slots are filled whatever `n` is, so 0.5 for one component gives {0.5, 0.5, 0.5} and
  // no slot is left unset.
  out[0] = out[1] = out[2] = v.number(-kMaxLevel, kMaxLevel);
}

// One key for all components at once; value[c] goes to the envelope of component c.
struct EnvKey {
  double time;
  double value[3];
  int shape;
};

}  // namespace

// "value" and "envelope" are read in full before the parameter changes, and written only after the
// texture has succeeded. A fault in any of the three therefore leaves the static value and
// envelopes as they were.
void applyParamJson(LWVParmID parmId, const JsonValue &given) {
  if (!parmId) given.fail("no parameter to set");
  VParm &parm = *fromId(parmId);
  int n = parm.components();
  if (!given.isObject()) {
    double v[3];
    valueOf(given, n, v);
    parm.setStatic(v);
    return;
  }
  JsonObject o = given.object({"value", "envelope", "texture"});
  // Empty means no "value" was given, which differs from a given zero.
  std::optional<std::array<double, 3>> staticValue;
  if (o.has("value")) {
    std::array<double, 3> v{};
    valueOf(o["value"], n, v.data());
    staticValue = v;
  }
  std::vector<EnvKey> keys;
  if (o.has("envelope")) {
    JsonList envelope = o["envelope"].nonEmptyList("[time, value] keys");
    for (size_t i = 0; i < envelope.size(); ++i) {
      JsonList k = envelope[i].tuple("[time, value] or [time, value, shape]", 2, 3);
      EnvKey key{};
      key.time = k[0].number();
      valueOf(k[1], n, key.value);
      key.shape =
          k.size() == 3 ? kShapeCodes[k[2].word({"linear", "stepped", "smooth"})] : LWSHAPE_LINEAR;
      keys.push_back(key);
    }
  }
  if (o.has("texture")) {
    JsonValue texture = o["texture"];
    if (parm.textureType() == LWVPTX_NONE) texture.fail("this channel takes no texture");
    // Taken before the texture flag is set, to know below whether the texture came from this call.
    bool created = !parm.texture();
    parm.setState(parm.state() | LWVPSF_TEX);
    try {
      applyTextureJson(toId(parm.texture()), texture);
    } catch (...) {
      // Drops the flag again only where there was no texture before; a texture that was already
      // there stays in use.
      if (created) parm.setState(parm.state() & ~LWVPSF_TEX);
      throw;
    }
  }
  if (staticValue) parm.setStatic(staticValue->data());
  if (!keys.empty()) {
    parm.setState(parm.state() | LWVPSF_ENV);
    // Each component has its own envelope, and old keys are cleared first. A key [0, [1, 0.5, 0]]
    // puts 1, 0.5 and 0 at time 0 of envelopes 0, 1 and 2.
    for (int c = 0; c < n; ++c) {
      Envelope *e = parm.envelope(c);
      e->clearKeys();
      for (const EnvKey &k : keys) e->addKey(k.time, k.value[c], k.shape);
    }
  }
}

void applyTextureJson(LWTextureID texture, const json &layers, const std::string &keyPath) {
  applyTextureJson(texture, JsonValue(layers, keyPath));
}

void applyParamJson(LWVParmID parm, const json &value, const std::string &keyPath) {
  applyParamJson(parm, JsonValue(value, keyPath));
}

}  // namespace horizel::host
