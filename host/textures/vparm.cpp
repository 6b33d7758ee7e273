/*
 * Resolves a parameter in two stages: a base value per component, from its envelope or the static
 * value, and then the texture layers composited over that base. The envelopes and the texture live
 * in their own stores; a parameter holds bare pointers to them and creates or destroys them as
 * `setState`, `copyFrom` or `load` asks. `setup` has to come before these, because the name,
 * group, context and callback are read at the moment an envelope or texture is made.
 */
#include "host/textures/vparm.h"

#include <algorithm>

#include "host/core/host_state.h"
#include "host/states/state_values.h"
#include "host/textures/texture_store.h"

namespace horizel::host {

namespace {
constexpr int32_t kVParmVersion = 1;
const char *const kComponentSuffix[3] = {".R", ".G", ".B"};
}  // namespace

void VParm::setup(const char *name, ChannelGroup *group, TextureContext *context,
                  LWVParmEventFunc *eventFunc, void *userData) {
  name_ = name ? name : "";
  group_ = envelopeStore().hasGroup(group) ? group : nullptr;
  context_ = textureStore().hasContext(context) ? context : nullptr;
  eventFunc_ = eventFunc;
  userData_ = userData;
}

void VParm::setStatic(const double *value) {
  for (int c = 0; c < components(); ++c) value_[c] = value[c];
}

void VParm::value(double time, const LWMicropol *mp, double *out) const {
  int n = components();
  double v[3];
  for (int c = 0; c < n; ++c) v[c] = env_[c] ? env_[c]->evaluate(time) : value_[c];
  if (mp && texture_) {
    int rt = texture_->returnType();
    if (rt == LWVPTX_COLOR && n == 3) {
      Vec3 color{v};
      double unused = v[0];
      texture_->composite(*mp, color, unused);
      color.store(v);
    } else if (rt == LWVPTX_COLOR || rt == LWVPTX_PERCENT || rt == LWVPTX_SCALAR) {
      // The scalar channel is composited once per component over that component's own base, so a
      // base of (0.2, 0.5, 0.8) takes three passes, starting from 0.2, 0.5 and 0.8.
      for (int c = 0; c < n; ++c) {
        Vec3 unused{v[c], v[c], v[c]};
        texture_->composite(*mp, unused, v[c]);
      }
    }
    // Vector (bump) textures are evaluated by their owner; they do not change the value.
  }
  for (int c = 0; c < n; ++c) out[c] = v[c];
}

void VParm::createEnvelopes() {
  // Envelopes are made and removed together, so the first one stands for the whole set and
  // existing keys survive a repeated call.
  if (env_[0]) return;
  EnvelopeStore &envs = envelopeStore();
  int n = components();
  for (int c = 0; c < n; ++c) {
    std::string name = n == 3 ? name_ + kComponentSuffix[c] : name_;
    env_[c] = envs.create(group_, name);
    env_[c]->addKey(0.0, value_[c]);  // starts where the static value was
  }
}

void VParm::removeEnvelopes() {
  EnvelopeStore &envs = envelopeStore();
  for (auto &e : env_) {
    envs.destroy(e);
    e = nullptr;
  }
}

void VParm::createTexture() {
  if (texture_ || textureType_ == LWVPTX_NONE) return;
  texture_ = textureStore().create(textureType_, name_, context_, userData_);
  // The owner sizes the texture: a box (min, max) per axis, the unit cube unless it says.
  double box[3][2] = {{-0.5, 0.5}, {-0.5, 0.5}, {-0.5, 0.5}};
  // `texture_` is already set here, so the callback can reach the new texture through the
  // parameter; without a callback the unit cube stands.
  sendEvent(LWVPEVENT_AUTOSIZE, box);
  texture_->setAutoSize({box[0][0], box[1][0], box[2][0]}, {box[0][1], box[1][1], box[2][1]});
  sendEvent(LWVPEVENT_TEXTURE, nullptr);
}

void VParm::removeTexture() {
  if (!texture_) return;
  textureStore().destroy(texture_);
  texture_ = nullptr;
}

void VParm::setState(int state) {
  if (state & LWVPSF_ENV)
    createEnvelopes();
  else
    removeEnvelopes();
  if (state & LWVPSF_TEX)
    createTexture();
  else
    removeTexture();
}

void VParm::copyFrom(const VParm &other) {
  if (&other == this) return;
  int n = std::min(components(), other.components());
  for (int c = 0; c < n; ++c) value_[c] = other.value_[c];
  if (other.env_[0]) {
    createEnvelopes();
    for (int c = 0; c < n; ++c)
      if (env_[c] && other.env_[c]) env_[c]->copyKeysFrom(*other.env_[c]);
  } else {
    removeEnvelopes();
  }
  if (other.texture_ && textureType_ != LWVPTX_NONE) {
    createTexture();
    texture_->copyFrom(*other.texture_);
  } else {
    removeTexture();
  }
}

void VParm::save(const LWSaveState *state) const {
  io::writeInt(state, kVParmVersion);
  io::writeInt(state, components());
  for (int c = 0; c < components(); ++c) io::writeDouble(state, value_[c]);
  io::writeInt(state, this->state());
  if (texture_) texture_->save(state);
}

bool VParm::load(const LWLoadState *state) {
  int32_t version = 0, count = 0, bits = 0;
  if (!io::readInt(state, version) || version != kVParmVersion) return false;
  if (!io::readInt(state, count) || count < 1 || count > 3) return false;
  // The values wait in a local array until the state bits have been read too, so data that ends
  // before then changes nothing.
  double v[3] = {0, 0, 0};
  for (int c = 0; c < count; ++c)
    if (!io::readDouble(state, v[c])) return false;
  if (!io::readInt(state, bits)) return false;
  for (int c = 0; c < std::min<int>(count, components()); ++c) value_[c] = v[c];
  // A single stored value is spread over a colour: 0.5 becomes (0.5, 0.5, 0.5).
  if (count == 1)
    for (int c = 1; c < components(); ++c) value_[c] = v[0];
  // `value_` must be filled before this, because new envelopes take their first key from it.
  setState(bits);
  if ((bits & LWVPSF_TEX) && texture_) return texture_->load(state);
  return true;
}

void VParm::release() {
  removeEnvelopes();
  removeTexture();
}

VParm *VParmStore::create(int valueType, int textureType) {
  switch (valueType) {
    case LWVP_FLOAT:
    case LWVP_PERCENT:
    case LWVP_DIST:
    case LWVP_ANGLE:
    case LWVP_COLOR:
      break;
    default:
      return nullptr;
  }
  if (textureType < LWVPTX_NONE || textureType > LWVPTX_SCALAR) textureType = LWVPTX_NONE;
  auto owned = std::make_unique<VParm>(valueType, textureType);
  VParm *raw = owned.get();
  parms_.emplace(raw, std::move(owned));
  return raw;
}

void VParmStore::destroy(VParm *parm) {
  if (!has(parm)) return;
  // The envelopes and texture belong to other stores and a VParm has no destructor of its own, so
  // erasing it first would leave them behind.
  parm->release();
  parms_.erase(parm);
}

bool VParmStore::has(const VParm *parm) const {
  return parm && parms_.count(parm) != 0;
}

VParmStore &vparmStore() {
  return HostState::current()->part<VParmStore>();
}

}  // namespace horizel::host
