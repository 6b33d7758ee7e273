#include "host/scene_file/texture_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "host/animation/vparm.h"
#include "host/scene/scene_limits.h"
#include "host/scene_file/scene_error.h"
#include "host/textures/images.h"
#include "host/textures/texture.h"

namespace horizel::host {

using nlohmann::json;

namespace {

std::string member(const std::string &path, const std::string &key) {
  return path + "." + key;
}
std::string index(const std::string &path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

double number(const json &j, const std::string &path) {
  if (!j.is_number()) throw SceneError(path, "expected a number");
  double v = j.get<double>();
  if (!std::isfinite(v)) throw SceneError(path, "expected a finite number");
  return v;
}

Vec3 triple(const json &j, const std::string &path, const char *what = "[x, y, z]") {
  if (!j.is_array() || j.size() != 3)
    throw SceneError(path, std::string("expected an array of three numbers ") + what);
  return {number(j[0], index(path, 0)), number(j[1], index(path, 1)), number(j[2], index(path, 2))};
}

// A colour component or channel value: limited so that what is computed from it (times
// light, times intensity) stays finite.
double level(const json &j, const std::string &path) {
  double v = number(j, path);
  if (std::fabs(v) > limits::kMaxLevel) {
    std::ostringstream m;
    m << "expected a number from " << -limits::kMaxLevel << " to " << limits::kMaxLevel;
    throw SceneError(path, m.str());
  }
  return v;
}

Vec3 color(const json &j, const std::string &path) {
  if (!j.is_array() || j.size() != 3)
    throw SceneError(path, "expected an array of three numbers [r, g, b]");
  return {level(j[0], index(path, 0)), level(j[1], index(path, 1)), level(j[2], index(path, 2))};
}

// A size: one number for all axes, or one per axis; none may be zero.
Vec3 size(const json &j, const std::string &path) {
  Vec3 s =
      j.is_number() ? Vec3{number(j, path), number(j, path), number(j, path)} : triple(j, path);
  if (s.x == 0 || s.y == 0 || s.z == 0) throw SceneError(path, "a size must not be zero");
  return s;
}

template <size_t N>
int word(const json &j, const std::string &path, const char *const (&words)[N],
         const int (&codes)[N]) {
  std::string expected;
  for (size_t i = 0; i < N; ++i) expected += (i ? ", \"" : "\"") + std::string(words[i]) + "\"";
  if (!j.is_string()) throw SceneError(path, "expected one of " + expected);
  std::string s = j.get<std::string>();
  for (size_t i = 0; i < N; ++i)
    if (s == words[i]) return codes[i];
  throw SceneError(path, "unknown value \"" + s + "\"; expected one of " + expected);
}

const char *const kTypeWords[] = {"checker", "grid", "noise", "image", "gradient"};
const int kTypeCodes[] = {LWTLT_CHECKER, LWTLT_GRID, LWTLT_NOISE, LWTLT_IMAGE, LWTLT_GRADIENT};
const char *const kBlendWords[] = {"normal",      "additive", "add",
                                   "subtractive", "subtract", "multiply"};
const int kBlendCodes[] = {LWTXBLEND_NORMAL,   LWTXBLEND_ADD,      LWTXBLEND_ADD,
                           LWTXBLEND_SUBTRACT, LWTXBLEND_SUBTRACT, LWTXBLEND_MULTIPLY};
const char *const kAxisWords[] = {"x", "y", "z"};
const int kAxisCodes[] = {0, 1, 2};
const char *const kShapeWords[] = {"linear", "stepped", "smooth"};
const int kShapeCodes[] = {LWSHAPE_LINEAR, LWSHAPE_STEPPED, LWSHAPE_SMOOTH};

const char *const kLayerKeys[] = {"type",  "opacity", "blend", "invert", "color",    "color2",
                                  "value", "value2",  "size",  "center", "rotation", "axis",
                                  "image", "input",   "item",  "keys",   "octaves",  "line_width"};

struct LayerSpec {
  TextureLayer settings;  // plain settings only
  double opacity = 1;
  std::string input, item;
};

LayerSpec parseLayer(Texture &texture, const json &j, const std::string &path) {
  if (!j.is_object()) throw SceneError(path, "expected a layer object");
  for (const auto &[key, value] : j.items()) {
    (void)value;
    if (std::find(std::begin(kLayerKeys), std::end(kLayerKeys), key) == std::end(kLayerKeys))
      throw SceneError(member(path, key), "unknown layer key \"" + key + "\"");
  }
  if (!j.contains("type")) throw SceneError(member(path, "type"), "a layer needs a \"type\"");
  LayerSpec spec;
  TextureLayer &l = spec.settings;
  l.type = word(j["type"], member(path, "type"), kTypeWords, kTypeCodes);
  if (j.contains("opacity")) spec.opacity = number(j["opacity"], member(path, "opacity"));
  if (j.contains("blend"))
    l.blend = word(j["blend"], member(path, "blend"), kBlendWords, kBlendCodes);
  if (j.contains("invert")) {
    if (!j["invert"].is_boolean())
      throw SceneError(member(path, "invert"), "expected true or false");
    l.invert = j["invert"].get<bool>();
  }
  if (j.contains("color")) l.color = color(j["color"], member(path, "color"));
  if (j.contains("color2")) l.color2 = color(j["color2"], member(path, "color2"));
  if (j.contains("value")) l.value = level(j["value"], member(path, "value"));
  if (j.contains("value2")) l.value2 = level(j["value2"], member(path, "value2"));
  if (j.contains("center")) l.center = triple(j["center"], member(path, "center"));
  if (j.contains("size")) l.size = size(j["size"], member(path, "size"));
  if (j.contains("rotation"))
    l.setRotation(triple(j["rotation"], member(path, "rotation"), "[heading, pitch, bank]"));
  if (j.contains("axis")) l.axis = word(j["axis"], member(path, "axis"), kAxisWords, kAxisCodes);
  if (j.contains("octaves")) {
    double o = number(j["octaves"], member(path, "octaves"));
    if (o < 1 || o > 16 || o != std::floor(o))
      throw SceneError(member(path, "octaves"), "expected a whole number from 1 to 16");
    l.octaves = static_cast<int>(o);
  }
  if (j.contains("line_width")) {
    l.lineWidth = number(j["line_width"], member(path, "line_width"));
    if (l.lineWidth < 0 || l.lineWidth > 1)
      throw SceneError(member(path, "line_width"), "expected a fraction from 0 to 1");
  }
  if (j.contains("image")) {
    const json &img = j["image"];
    if (!img.is_string()) throw SceneError(member(path, "image"), "expected an image name");
    l.image = imageStore().findByName(img.get<std::string>());
    if (!l.image)
      throw SceneError(member(path, "image"),
                       "no scene image named \"" + img.get<std::string>() + "\"");
  } else if (l.type == LWTLT_IMAGE) {
    throw SceneError(member(path, "image"), "an image layer needs an \"image\"");
  }
  if (j.contains("item")) {
    if (!j["item"].is_string()) throw SceneError(member(path, "item"), "expected an item name");
    spec.item = j["item"].get<std::string>();
  }
  if (j.contains("input")) {
    if (!j["input"].is_string())
      throw SceneError(member(path, "input"), "expected the name of a gradient input");
    spec.input = j["input"].get<std::string>();
    // Check the name and item against this texture's inputs now, on a scratch layer.
    TextureLayer scratch;
    std::string error;
    if (!texture.setGradientInput(scratch, spec.input, spec.item, &error)) {
      // A known input with an unsuitable item is the item's fault.
      bool known = (texture.context() && texture.context()->find(spec.input)) ||
                   hostGradientInput(spec.input) != GradientInput::None;
      throw SceneError(member(path, known ? "item" : "input"), error);
    }
  } else if (l.type == LWTLT_GRADIENT) {
    throw SceneError(member(path, "input"), "a gradient layer needs an \"input\"");
  } else if (!spec.item.empty()) {
    throw SceneError(member(path, "item"), "an item is picked only for a gradient input");
  }
  if (j.contains("keys")) {
    const json &keys = j["keys"];
    std::string kp = member(path, "keys");
    if (!keys.is_array() || keys.empty())
      throw SceneError(kp, "expected a list of [input, value] keys");
    for (size_t i = 0; i < keys.size(); ++i) {
      const json &k = keys[i];
      std::string ip = index(kp, i);
      if (!k.is_array() || k.size() != 2)
        throw SceneError(ip, "expected [input, value] or [input, [r, g, b]]");
      GradientKey key;
      key.input = number(k[0], index(ip, 0));
      if (k[1].is_array()) {
        key.color = color(k[1], index(ip, 1));
        key.value = luminance(key.color);
      } else {
        key.value = number(k[1], index(ip, 1));
        key.color = {key.value, key.value, key.value};
      }
      l.keys.push_back(key);
    }
    std::stable_sort(l.keys.begin(), l.keys.end(),
                     [](const auto &a, const auto &b) { return a.input < b.input; });
  } else if (l.type == LWTLT_GRADIENT) {
    throw SceneError(member(path, "keys"), "a gradient layer needs \"keys\"");
  }
  return spec;
}

}  // namespace

void applyTextureJson(LWTextureID textureId, const json &layers, const std::string &keyPath) {
  if (!textureId) throw SceneError(keyPath, "no texture to fill");
  Texture &texture = *fromId(textureId);
  if (!layers.is_array()) throw SceneError(keyPath, "expected a list of texture layers");
  std::vector<LayerSpec> specs;
  for (size_t i = 0; i < layers.size(); ++i)
    specs.push_back(parseLayer(texture, layers[i], index(keyPath, i)));
  texture.removeLayers();
  for (const LayerSpec &spec : specs) {
    TextureLayer *l = texture.addLayer(spec.settings.type);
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
    l->opacity->addKey(0.0, spec.opacity);
    if (!spec.input.empty()) texture.setGradientInput(*l, spec.input, spec.item, nullptr);
  }
  // Projection: explicit keys override what the automatic size gave each new layer.
  for (size_t i = 0; i < specs.size(); ++i) {
    TextureLayer &l = *texture.layers()[i];
    const json &j = layers[i];
    if (j.contains("center")) l.center = specs[i].settings.center;
    if (j.contains("size")) l.size = specs[i].settings.size;
    if (j.contains("rotation")) l.setRotation(specs[i].settings.rotation);
  }
}

namespace {

// A value of `n` components: a number (every component) or [r, g, b] for three.
void valueOf(const json &j, int n, const std::string &path, double out[3]) {
  if (j.is_number()) {
    double v = level(j, path);
    out[0] = out[1] = out[2] = v;
    return;
  }
  if (n == 3 && j.is_array()) {
    color(j, path).store(out);
    return;
  }
  throw SceneError(path, n == 3 ? "expected a number or [r, g, b]" : "expected a number");
}

struct EnvKey {
  double time;
  double value[3];
  int shape;
};

}  // namespace

void applyParamJson(LWVParmID parmId, const json &j, const std::string &keyPath) {
  if (!parmId) throw SceneError(keyPath, "no parameter to set");
  VParm &parm = *fromId(parmId);
  int n = parm.components();
  if (!j.is_object()) {
    double v[3];
    valueOf(j, n, keyPath, v);
    parm.setStatic(v);
    return;
  }
  for (const auto &[key, value] : j.items()) {
    (void)value;
    if (key != "value" && key != "envelope" && key != "texture")
      throw SceneError(member(keyPath, key), "unknown key \"" + key +
                                                 "\"; expected \"value\", \"envelope\" or "
                                                 "\"texture\"");
  }
  std::optional<std::array<double, 3>> staticValue;
  if (j.contains("value")) {
    std::array<double, 3> v{};
    valueOf(j["value"], n, member(keyPath, "value"), v.data());
    staticValue = v;
  }
  std::vector<EnvKey> keys;
  if (j.contains("envelope")) {
    std::string ep = member(keyPath, "envelope");
    const json &env = j["envelope"];
    if (!env.is_array() || env.empty())
      throw SceneError(ep, "expected a list of [time, value] keys");
    for (size_t i = 0; i < env.size(); ++i) {
      std::string ip = index(ep, i);
      const json &k = env[i];
      if (!k.is_array() || k.size() < 2 || k.size() > 3)
        throw SceneError(ip, "expected [time, value] or [time, value, shape]");
      EnvKey key{};
      key.time = number(k[0], index(ip, 0));
      valueOf(k[1], n, index(ip, 1), key.value);
      key.shape =
          k.size() == 3 ? word(k[2], index(ip, 2), kShapeWords, kShapeCodes) : LWSHAPE_LINEAR;
      keys.push_back(key);
    }
  }
  if (j.contains("texture")) {
    std::string tp = member(keyPath, "texture");
    if (parm.textureType() == LWVPTX_NONE) throw SceneError(tp, "this channel takes no texture");
    bool created = !parm.texture();
    parm.setState(parm.state() | LWVPSF_TEX);
    try {
      applyTextureJson(toId(parm.texture()), j["texture"], tp);
    } catch (...) {
      if (created) parm.setState(parm.state() & ~LWVPSF_TEX);
      throw;
    }
  }
  if (staticValue) parm.setStatic(staticValue->data());
  if (!keys.empty()) {
    parm.setState(parm.state() | LWVPSF_ENV);
    for (int c = 0; c < n; ++c) {
      Envelope *e = parm.envelope(c);
      e->clearKeys();
      for (const EnvKey &k : keys) e->addKey(k.time, k.value[c], k.shape);
    }
  }
}

}  // namespace horizel::host
