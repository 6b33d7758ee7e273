// Variant parameters: values of one or three components that may be animated by one
// envelope per component and covered by a layered texture.
//
// Reading a value (`value`) only reads the parameter, its envelopes and its texture, so
// render threads read at once; everything else runs between frames.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/animation/envelopes.h"
#include "host/core/host_part.h"
#include "host/textures/texture.h"
#include "lwvparm.h"

namespace horizel::host {

class VParm {
 public:
  VParm(int valueType, int textureType) : valueType_(valueType), textureType_(textureType) {}
  VParm(const VParm &) = delete;
  VParm &operator=(const VParm &) = delete;

  int valueType() const { return valueType_; }
  int textureType() const { return textureType_; }
  int components() const { return (valueType_ & LWVP_VECTOR_BIT) ? 3 : 1; }
  const std::string &name() const { return name_; }

  void setup(const char *name, ChannelGroup *group, TextureContext *context,
             LWVParmEventFunc *eventFunc, void *userData);
  void setStatic(const double *value);
  const double *staticValue() const { return value_; }
  // The value at every time and shading point when nothing animates or covers it (no envelope,
  // no texture), else null: what `value` gives at the cost of a load.
  const double *constantValue() const {
    return env_[0] || env_[1] || env_[2] || texture_ ? nullptr : value_;
  }

  // The value at `time`: the static value or the envelopes, then the texture layers when a
  // shading record is given. Fills components() values of `out`.
  void value(double time, const LWMicropol *mp, double *out) const;

  int state() const { return (env_[0] ? LWVPSF_ENV : 0) | (texture_ ? LWVPSF_TEX : 0); }
  // Creates or removes the envelopes and the texture to match `state`.
  void setState(int state);
  Envelope *envelope(int component) const { return env_[component]; }
  Texture *texture() const { return texture_; }

  // Value, envelopes and texture of `other`, deep.
  void copyFrom(const VParm &other);
  // Value, state and texture layers; the envelopes' keys belong to the owner's own data.
  void save(const LWSaveState *state) const;
  // False, with the parameter unchanged, when the data is not a parameter of this version.
  bool load(const LWLoadState *state);

  // Removes envelopes and texture (before the parameter goes away).
  void release();

 private:
  void createEnvelopes();
  void removeEnvelopes();
  void createTexture();
  void removeTexture();
  int sendEvent(int code, void *data) {
    return eventFunc_ ? eventFunc_(reinterpret_cast<LWVParmID>(this), userData_, code, data) : 0;
  }

  int valueType_, textureType_;
  double value_[3] = {0, 0, 0};
  std::string name_;
  ChannelGroup *group_ = nullptr;
  TextureContext *context_ = nullptr;
  LWVParmEventFunc *eventFunc_ = nullptr;
  void *userData_ = nullptr;
  Envelope *env_[3] = {nullptr, nullptr, nullptr};
  Texture *texture_ = nullptr;
};

class VParmStore : public HostPart {
 public:
  VParm *create(int valueType, int textureType);
  void destroy(VParm *parm);
  bool has(const VParm *parm) const;

 private:
  std::unordered_map<const VParm *, std::unique_ptr<VParm>> parms_;
};

VParmStore &vparmStore();

inline LWVParmID toId(VParm *p) {
  return reinterpret_cast<LWVParmID>(p);
}
inline VParm *fromId(LWVParmID id) {
  return reinterpret_cast<VParm *>(id);
}

}  // namespace horizel::host
