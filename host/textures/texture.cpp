/*
 * Evaluates a texture as a stack of layers: evaluate() runs composite(), which samples the layers
 * in order with sampleLayer() and blends each over the result so far, while vector textures take
 * the slope of that result through gradient(). newTime() has to run before sampling at a new time,
 * because it sets the time for the opacity envelopes and fetches the per-time records that context
 * gradient inputs read. Those records belong to their layer and go back through releaseTimeData()
 * before the layer, its input or the context changes. Sampling itself changes nothing in the
 * texture.
 */
#include "host/textures/texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "host/core/host_state.h"
#include "host/states/state_values.h"
#include "host/textures/noise.h"
#include "host/textures/patterns.h"

namespace horizel::host {

namespace {

// Written first by save(), and load() refuses other values, so a change to the field order needs a
// new number.
constexpr int32_t kTextureVersion = 1;

// Keeps the divisions in sampleLayer() finite for a zero size; the sign is dropped, so a negative
// size does not mirror the layer.
double safeSize(double s) {
  return std::max(std::fabs(s), 1e-12);
}

Vec3 mix(Vec3 a, Vec3 b, double t) {
  return a + (b - a) * t;
}

double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

// Updates colour and scalar together whatever the texture returns, since a later layer may need
// either. Modes without a case of their own blend as normal.
void blendInto(int mode, double alpha, Vec3 layerColor, double layerScalar, Vec3 &color,
               double &scalar) {
  switch (mode) {
    case LWTXBLEND_ADD:
      color += layerColor * alpha;
      scalar += layerScalar * alpha;
      break;
    case LWTXBLEND_SUBTRACT:
      color = color - layerColor * alpha;
      scalar -= layerScalar * alpha;
      break;
    case LWTXBLEND_MULTIPLY:
      // Alpha moves the factor from 1 towards the layer: a layer value of 0.2 at alpha 0.5
      // multiplies by 0.6.
      color = color * (Vec3{1, 1, 1} * (1 - alpha) + layerColor * alpha);
      scalar *= (1 - alpha) + layerScalar * alpha;
      break;
    default:
      color = mix(color, layerColor, alpha);
      scalar = lerp(scalar, layerScalar, alpha);
      break;
  }
}

}  // namespace

// Derives the three axes that sampleLayer() projects on, so a rotation written to the field
// directly would have no effect. The angles are heading, pitch and bank: heading and pitch aim
// `forward`, then bank turns the other two axes around it. Zero angles give the x, y and z axes,
// and a heading of 90 degrees turns `forward` to +x.
void TextureLayer::setRotation(Vec3 degrees) {
  rotation = degrees;
  double h = radians(degrees.x), p = radians(degrees.y), b = radians(degrees.z);
  forward = {std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p)};
  Vec3 right0{std::cos(h), 0, -std::sin(h)};
  Vec3 up0{std::sin(h) * std::sin(p), std::cos(p), std::cos(h) * std::sin(p)};
  right = right0 * std::cos(b) - up0 * std::sin(b);
  up = right0 * std::sin(b) + up0 * std::cos(b);
}

// Records still held when the host itself goes away are dropped without calling the
// context: its module may already be unloaded. Textures destroyed earlier release them.
Texture::~Texture() = default;

// The records are released while context_ is still set, because releaseTimeData() calls the
// cleanup function through it. A context other than the current one is ignored.
void Texture::detachContext(const TextureContext *context) {
  if (context_ != context) return;
  for (auto &layer : layers_) {
    releaseTimeData(*layer);
    if (layer->input == GradientInput::Context) {
      layer->input = GradientInput::None;
      layer->inputNumber = 0;
    }
  }
  context_ = nullptr;
}

void Texture::setEnvGroup(ChannelGroup *group) {
  envGroup_ = group;
  EnvelopeStore &envs = envelopeStore();
  // Existing layers move to the new group here; later ones are created in it by addLayer().
  for (auto &layer : layers_) envs.reparentGroup(layer->group, group);
}

// Affects only layers added afterwards.
void Texture::setAutoSize(Vec3 min, Vec3 max) {
  hasAutoSize_ = true;
  autoMin_ = min;
  autoMax_ = max;
}

TextureLayer *Texture::addLayer(int type) {
  if (type < LWTLT_IMAGE || type > LWTLT_GRADIENT) return nullptr;
  EnvelopeStore &envs = envelopeStore();
  auto layer = std::make_unique<TextureLayer>();
  layer->owner = this;
  layer->type = type;
  layer->group = envs.createGroup(envGroup_, "Layer " + std::to_string(layers_.size() + 1));
  layer->opacity = envs.create(layer->group, "Opacity");
  // One key of 1 makes a new layer fully opaque at first.
  layer->opacity->addKey(0.0, 1.0);
  if (hasAutoSize_) {
    layer->center = (autoMin_ + autoMax_) * 0.5;
    Vec3 s = autoMax_ - autoMin_;
    // A flat extent would give a zero size, so it becomes 1: bounds of 2 by 0 by 4 give the size
    // 2, 1, 4.
    layer->size = {s.x != 0 ? s.x : 1.0, s.y != 0 ? s.y : 1.0, s.z != 0 ? s.z : 1.0};
  }
  // Layers are held by pointer, so the address returned here stays valid while the list grows.
  layers_.push_back(std::move(layer));
  return layers_.back().get();
}

void Texture::removeLayers() {
  EnvelopeStore &envs = envelopeStore();
  for (auto &layer : layers_) {
    releaseTimeData(*layer);
    envs.destroy(layer->opacity);
    envs.destroyGroup(layer->group);
  }
  layers_.clear();
}

// Null starts the walk at the first layer; the last layer, or one not in this texture, gives null.
TextureLayer *Texture::nextLayer(const TextureLayer *layer) const {
  if (!layer) return layers_.empty() ? nullptr : layers_.front().get();
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].get() == layer) return i + 1 < layers_.size() ? layers_[i + 1].get() : nullptr;
  return nullptr;
}

// Looks the name up in the context first and among the host's own inputs second. Every check comes
// before the first change, so a failed call leaves the layer with its old input.
bool Texture::setGradientInput(TextureLayer &layer, const std::string &name,
                               const std::string &item, std::string *error) {
  auto fail = [&](const std::string &why) {
    if (error) *error = why;
    return false;
  };
  int number = context_ ? context_->find(name) : 0;
  GradientInput hostInput = hostGradientInput(name);
  if (!number && hostInput == GradientInput::None)
    return fail("unknown gradient input \"" + name + "\"");
  LWTxtrParamDesc desc{};
  LWItemID itemId = nullptr;
  if (number) {
    desc = context_->input(number);
    if (!item.empty()) {
      if (desc.itemType < 0) return fail("the input \"" + name + "\" takes no item");
      itemId = HostState::current()
                   ? findSceneItem(HostState::current()->scene(), desc.itemType, item)
                   : nullptr;
      if (!itemId) {
        static const char *kinds[] = {"object", "light", "camera"};
        // The table names only item types 0 to 2; negative types were turned away above.
        const char *kind = desc.itemType <= 2 ? kinds[desc.itemType] : "item of this kind";
        return fail("no " + std::string(kind) + " named \"" + item + "\"");
      }
    }
  } else if (!item.empty()) {
    return fail("the input \"" + name + "\" takes no item");
  }
  // The old record must go back with the description and number it was made with, so this comes
  // before they are overwritten.
  releaseTimeData(layer);
  layer.input = number ? GradientInput::Context : hostInput;
  layer.inputNumber = number;
  layer.inputName = name;
  layer.itemName = item;
  layer.desc = desc;
  // The description points into the layer's own strings, so these pointers must be set again
  // whenever a layer is copied.
  layer.desc.name = layer.inputName.c_str();
  layer.desc.itemID = itemId;
  layer.desc.itemName = item.empty() ? nullptr : layer.itemName.c_str();
  return true;
}

namespace {
// Shared by all textures, hence atomic. The first counts non-null records not yet cleaned up, the
// second the calls made to paramTime.
std::atomic<size_t> liveTimeRecords{0}, timeCalls{0};
}  // namespace

size_t liveGradientTimeRecords() {
  return liveTimeRecords.load();
}

size_t gradientTimeCalls() {
  return timeCalls.load();
}

void Texture::releaseTimeData(TextureLayer &layer) {
  // The flag is separate from the pointer because paramTime may return null, and such a record
  // still gets its cleanup call. Clearing it below makes a second release do nothing.
  if (!layer.hasTimeData) return;
  if (context_ && context_->funcs().paramCleanup) {
    context_->funcs().paramCleanup(&layer.desc, layer.inputNumber, layer.timeData);
    if (layer.timeData) --liveTimeRecords;
  }
  layer.timeData = nullptr;
  layer.hasTimeData = false;
}

void Texture::newTime(double time, int frame) {
  // Needed even without gradient layers, as composite() evaluates every opacity envelope at this
  // time.
  time_ = time;
  for (auto &layer : layers_) {
    if (layer->type != LWTLT_GRADIENT || layer->input != GradientInput::Context || !context_)
      continue;
    if (layer->hasTimeData && layer->timeDataTime == time) continue;  // one record per time
    // A record of another time is returned before the next is requested, so a layer holds at most
    // one.
    releaseTimeData(*layer);
    if (!context_->funcs().paramTime) continue;
    layer->timeData =
        context_->funcs().paramTime(userData_, &layer->desc, layer->inputNumber, time, frame);
    ++timeCalls;
    if (layer->timeData) ++liveTimeRecords;
    layer->hasTimeData = true;
    layer->timeDataTime = time;
  }
}

void Texture::cleanup() {
  for (auto &layer : layers_) releaseTimeData(*layer);
}

// Returns false when the layer has nothing to show, such as no image, keys or usable input;
// composite() then skips it. `previous` is the result of the layers below.
bool Texture::sampleLayer(const TextureLayer &layer, const LWMicropol &mp, double previous,
                          Vec3 &color, double &scalar) const {
  Vec3 p{mp.oPos};
  Vec3 d = p - layer.center;
  // Position in the layer's own axes, in units of its size: a point half a size to the right of
  // the centre has t.x = 0.5.
  Vec3 t{dot(d, layer.right) / safeSize(layer.size.x), dot(d, layer.up) / safeSize(layer.size.y),
         dot(d, layer.forward) / safeSize(layer.size.z)};
  double spot = std::isnan(mp.spotSize) ? 0.0 : std::fabs(mp.spotSize);
  Vec3 w{spot / safeSize(layer.size.x), spot / safeSize(layer.size.y),
         spot / safeSize(layer.size.z)};
  // Planar layers use the two texture axes across their axis.
  Vec3 ray{mp.ray};
  Vec3 rt{dot(ray, layer.right), dot(ray, layer.up), dot(ray, layer.forward)};
  double a, b, wa, wb, ra, rb, rn;
  // `a` and `b` are the coordinates across the chosen axis, `wa` and `wb` the spot's widths along
  // them, and `rn` is the ray's part along the axis.
  switch (layer.axis) {
    case 0:
      a = t.z, b = t.y, wa = w.z, wb = w.y, ra = rt.z, rb = rt.y, rn = rt.x;
      break;
    case 2:
      a = t.x, b = t.y, wa = w.x, wb = w.y, ra = rt.x, rb = rt.y, rn = rt.z;
      break;
    default:
      a = t.x, b = t.z, wa = w.x, wb = w.z, ra = rt.x, rb = rt.z, rn = rt.y;
      break;
  }
  // A grazing ray spreads its footprint along its own direction over the surface by
  // 1 / cosine; the box widens to hold that ellipse.
  double stretch = 1;
  double rayLength = length(ray);
  if (spot > 0 && rayLength > 0) {
    Vec3 n{mp.gNorm};
    // Without a geometric normal the layer's axis stands in for it.
    double cosine =
        length(n) > 0 ? std::fabs(dot(ray, normalized(n))) / rayLength : std::fabs(rn) / rayLength;
    // The floor limits the stretch to a million when the ray runs along the surface.
    stretch = 1 / std::max(cosine, 1e-6);
    double planar = std::hypot(ra, rb);
    if (planar > 0 && stretch > 1) {
      double ua = ra / planar, ub = rb / planar;
      // At a cosine of 0.5 the stretch is 2: a ray heading along `a` doubles wa and leaves wb,
      // while one at 45 degrees between them widens both by about 1.58.
      wa *= std::hypot(stretch * ua, ub);
      wb *= std::hypot(stretch * ub, ua);
    }
  }
  double f = 0;
  switch (layer.type) {
    case LWTLT_CHECKER: {
      double oa = filteredOddFraction(a, wa), ob = filteredOddFraction(b, wb);
      // A point shows the second colour when exactly one of its coordinates is in an odd cell;
      // with fractions, 1 and 0 give 1, and 0.5 and 0.5 give 0.5.
      f = oa * (1 - ob) + ob * (1 - oa);
      color = mix(layer.color, layer.color2, f);
      scalar = lerp(layer.value, layer.value2, f);
      break;
    }
    case LWTLT_GRID: {
      double la = filteredLineFraction(a, wa, layer.lineWidth);
      double lb = filteredLineFraction(b, wb, layer.lineWidth);
      // Covered by either set of lines: fractions of 0.2 and 0.2 give 1 - 0.8 * 0.8 = 0.36.
      f = 1 - (1 - la) * (1 - lb);
      color = mix(layer.color2, layer.color, f);
      scalar = lerp(layer.value2, layer.value, f);
      break;
    }
    case LWTLT_NOISE: {
      // Noise is solid and has one spot size for all directions, so the widest one is taken and
      // stretched in full.
      f = fractalNoise(t, layer.octaves, std::max({w.x, w.y, w.z}) * stretch);
      color = mix(layer.color2, layer.color, f);
      scalar = lerp(layer.value2, layer.value, f);
      break;
    }
    case LWTLT_IMAGE: {
      if (!layer.image) return false;
      // The image's middle lies on the layer's centre, and v is flipped because image rows run
      // downwards.
      color = layer.image->spot(a + 0.5, 0.5 - b, wa, wb, true, true);
      scalar = luminance(color);
      break;
    }
    case LWTLT_GRADIENT: {
      if (layer.keys.empty()) return false;
      double x = 0;
      switch (layer.input) {
        case GradientInput::PreviousLayer:
          x = previous;
          break;
        case GradientInput::XCoordinate:
          // Coordinate and distance inputs use the world position, while the patterns above use
          // the object position.
          x = mp.wPos[0];
          break;
        case GradientInput::YCoordinate:
          x = mp.wPos[1];
          break;
        case GradientInput::ZCoordinate:
          x = mp.wPos[2];
          break;
        case GradientInput::DistanceToOrigin:
          x = length(Vec3{mp.wPos});
          break;
        case GradientInput::DistanceToCamera:
          x = length(Vec3{mp.wPos} - Vec3{mp.raySource});
          break;
        case GradientInput::Context: {
          if (!context_ || !context_->funcs().paramEvaluate) return false;
          // The callback takes plain pointers, hence the casts. Its record is the one newTime()
          // stored.
          x = context_->funcs().paramEvaluate(const_cast<LWTxtrParamDesc *>(&layer.desc),
                                              layer.inputNumber, const_cast<LWMicropol *>(&mp),
                                              layer.timeData);
          break;
        }
        case GradientInput::None:
          return false;
      }
      const auto &keys = layer.keys;
      if (!(x > keys.front().input)) {  // also NaN
        color = keys.front().color;
        scalar = keys.front().value;
      } else if (x >= keys.back().input) {
        color = keys.back().color;
        scalar = keys.back().value;
      } else {
        // Needs keys sorted by input. As x lies above the first key and below the last, `hi` is
        // neither the beginning nor the end, so `lo` exists.
        auto hi = std::upper_bound(keys.begin(), keys.end(), x,
                                   [](double v, const GradientKey &k) { return v < k.input; });
        auto lo = hi - 1;
        double span = hi->input - lo->input;
        // Between keys at 0 and 10, an x of 2.5 gives s = 0.25.
        double s = span > 0 ? (x - lo->input) / span : 1.0;
        color = mix(lo->color, hi->color, s);
        scalar = lerp(lo->value, hi->value, s);
      }
      break;
    }
    default:
      return false;
  }
  // Inverts the layer's own result before blending; its opacity is unaffected.
  if (layer.invert) {
    color = Vec3{1, 1, 1} - color;
    scalar = 1 - scalar;
  }
  return true;
}

// `color` and `scalar` hold the background on entry and the blended result on return. The return
// value is the coverage of the sampled layers together.
double Texture::composite(const LWMicropol &mp, Vec3 &color, double &scalar) const {
  double combined = 0;
  for (const auto &layer : layers_) {
    double alpha = layer->opacity ? layer->opacity->evaluate(time_) : 1.0;
    // A NaN opacity would spread to the whole result, so it counts as transparent.
    if (std::isnan(alpha)) alpha = 0;
    double previous = returnType_ == LWVPTX_COLOR ? luminance(color) : scalar;
    Vec3 c;
    double s = 0;
    if (!sampleLayer(*layer, mp, previous, c, s)) continue;
    blendInto(layer->blend, alpha, c, s, color, scalar);
    // Each layer covers its share of what is still open: two at 0.5 give 0.5, then 0.75. Blending
    // uses the opacity unclamped; only the coverage is limited to 0..1.
    combined += std::clamp(alpha, 0.0, 1.0) * (1 - combined);
  }
  return combined;
}

// Central differences of the blended scalar, with two composites for each axis. A step as large as
// the spot keeps the slope in scale with the filtering, and the minimum of 1e-4 avoids dividing by
// zero.
Vec3 Texture::gradient(const LWMicropol &mp) const {
  double spot = std::isfinite(mp.spotSize) ? std::fabs(mp.spotSize) : 0.0;
  double h = std::max(spot, 1e-4);
  double g[3];
  for (int axis = 0; axis < 3; ++axis) {
    LWMicropol lo = mp, hi = mp;
    lo.oPos[axis] -= h;
    // Both positions move, because patterns read the object position and gradient inputs the world
    // position.
    lo.wPos[axis] -= h;
    hi.oPos[axis] += h;
    hi.wPos[axis] += h;
    Vec3 c;
    double sLo = 0, sHi = 0;
    composite(lo, c, sLo);
    composite(hi, c, sHi);
    g[axis] = (sHi - sLo) / (2 * h);
  }
  return Vec3{g};
}

// `value` may be null when only the alpha is wanted. Colours and vectors are stored as a Vec3, so
// they need more room than the single number of a scalar texture.
double Texture::evaluate(const LWMicropol &mp, double *value) const {
  if (returnType_ == LWVPTX_VECTOR) {
    if (value) gradient(mp).store(value);
    Vec3 c;
    double s = 0;
    return composite(mp, c, s);
  }
  Vec3 color;
  double scalar = 0;
  double alpha = composite(mp, color, scalar);
  if (value) {
    if (returnType_ == LWVPTX_COLOR)
      color.store(value);
    else
      value[0] = scalar;
  }
  return alpha;
}

void Texture::copyFrom(const Texture &other) {
  // Copying onto itself would delete the layers before they could be read.
  if (&other == this) return;
  removeLayers();
  for (const auto &src : other.layers_) {
    TextureLayer *dst = addLayer(src->type);
    ChannelGroup *group = dst->group;
    Envelope *opacity = dst->opacity;
    *dst = *src;  // plain settings; groups, envelopes and per-time records are its own
    // The assignment also brought the source's pointers; with those left in place, both textures
    // would destroy the same envelope and group.
    dst->owner = this;
    dst->group = group;
    dst->opacity = opacity;
    opacity->copyKeysFrom(*src->opacity);
    // The record still belongs to the source layer, which releases it.
    dst->timeData = nullptr;
    dst->hasTimeData = false;
    // The copied description points into the source's strings, which may not live as long.
    dst->desc.name = dst->inputName.c_str();
    dst->desc.itemName = dst->itemName.empty() ? nullptr : dst->itemName.c_str();
    if (dst->input == GradientInput::Context) {
      // Inputs are resolved again against this texture's context.
      std::string item = dst->itemName;
      if (!setGradientInput(*dst, dst->inputName, item, nullptr)) {
        dst->input = GradientInput::None;
        dst->inputNumber = 0;
      }
    }
  }
}

// load() reads the fields in exactly this order, so the two must change together.
void Texture::save(const LWSaveState *state) const {
  io::writeInt(state, kTextureVersion);
  io::writeInt(state, static_cast<int32_t>(layers_.size()));
  for (const auto &l : layers_) {
    io::writeInt(state, l->type);
    io::writeInt(state, l->blend);
    io::writeInt(state, l->invert ? 1 : 0);
    l->opacity->save(state);
    io::writeVec3(state, l->color);
    io::writeVec3(state, l->color2);
    io::writeDouble(state, l->value);
    io::writeDouble(state, l->value2);
    io::writeVec3(state, l->center);
    io::writeVec3(state, l->size);
    io::writeVec3(state, l->rotation);
    io::writeInt(state, l->axis);
    io::writeInt(state, l->octaves);
    io::writeDouble(state, l->lineWidth);
    // Tells load() whether an image reference follows.
    io::writeInt(state, l->image ? 1 : 0);
    if (l->image) saveImageRef(state, l->image);
    io::writeInt(state, static_cast<int32_t>(l->input));
    io::writeText(state, l->inputName);
    io::writeText(state, l->itemName);
    io::writeInt(state, static_cast<int32_t>(l->keys.size()));
    for (const auto &k : l->keys) {
      io::writeDouble(state, k.input);
      io::writeVec3(state, k.color);
      io::writeDouble(state, k.value);
    }
  }
}

// Reads everything into temporary layers first, so a short or invalid file returns false and
// leaves the current layers as they were.
bool Texture::load(const LWLoadState *state) {
  int32_t version = 0, count = 0;
  if (!io::readInt(state, version) || version != kTextureVersion) return false;
  if (!io::readInt(state, count) || count < 0 || count > 100000) return false;
  struct Loaded {
    TextureLayer layer;
    // Holds the keys until the real layer has an envelope of its own in the store.
    Envelope opacity{"Opacity", nullptr, 0};
  };
  std::vector<std::unique_ptr<Loaded>> loaded;
  for (int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<Loaded>();
    TextureLayer &l = item->layer;
    int32_t type = 0, blend = 0, invert = 0, axis = 1, octaves = 4, hasImage = 0, input = 0,
            keys = 0;
    Vec3 rotation;
    if (!io::readInt(state, type) || !io::readInt(state, blend) || !io::readInt(state, invert) ||
        !item->opacity.load(state) || !io::readVec3(state, l.color) ||
        !io::readVec3(state, l.color2) || !io::readDouble(state, l.value) ||
        !io::readDouble(state, l.value2) || !io::readVec3(state, l.center) ||
        !io::readVec3(state, l.size) || !io::readVec3(state, rotation) ||
        !io::readInt(state, axis) || !io::readInt(state, octaves) ||
        !io::readDouble(state, l.lineWidth) || !io::readInt(state, hasImage))
      return false;
    // Checked here so that addLayer() cannot refuse the type further down.
    if (type < LWTLT_IMAGE || type > LWTLT_GRADIENT) return false;
    l.type = type;
    l.blend = std::clamp<int>(blend, LWTXBLEND_NORMAL, LWTXBLEND_MULTIPLY);
    l.invert = invert != 0;
    l.setRotation(rotation);
    l.axis = std::clamp<int>(axis, 0, 2);
    l.octaves = octaves;
    // With a null image the layer is kept, and sampleLayer() skips it.
    if (hasImage) l.image = loadImageRef(state);
    if (!io::readInt(state, input) || !io::readText(state, l.inputName) ||
        !io::readText(state, l.itemName) || !io::readInt(state, keys) || keys < 0 || keys > 100000)
      return false;
    l.input = static_cast<GradientInput>(std::clamp<int32_t>(input, 0, 7));
    for (int32_t k = 0; k < keys; ++k) {
      GradientKey key;
      if (!io::readDouble(state, key.input) || !io::readVec3(state, key.color) ||
          !io::readDouble(state, key.value))
        return false;
      l.keys.push_back(key);
    }
    // Sorted for the search in sampleLayer(). Keys with equal inputs keep their order, so a pair
    // at one input makes a sharp step from the first to the second.
    std::stable_sort(l.keys.begin(), l.keys.end(),
                     [](const auto &x, const auto &y) { return x.input < y.input; });
    loaded.push_back(std::move(item));
  }
  // Reading has succeeded, so the old layers can go.
  removeLayers();
  for (auto &item : loaded) {
    TextureLayer *dst = addLayer(item->layer.type);
    ChannelGroup *group = dst->group;
    Envelope *opacity = dst->opacity;
    *dst = item->layer;
    dst->owner = this;
    dst->group = group;
    dst->opacity = opacity;
    opacity->copyKeysFrom(item->opacity);
    GradientInput input = dst->input;
    // The stored value only tells whether there was an input; which one is found again by name,
    // since a context's numbers are not saved.
    dst->input = GradientInput::None;
    if (input != GradientInput::None) {
      std::string name = dst->inputName, itemName = dst->itemName;
      setGradientInput(*dst, name, itemName, nullptr);  // unknown inputs stay unset
    }
  }
  return true;
}

}  // namespace horizel::host
