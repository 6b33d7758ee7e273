#include "plane/plane_lifecycle.h"

#include <cstring>
#include <new>

#include "base/server_identity.h"

namespace horizel {

namespace {

// Channel members in the order destroy and copy walk them.
constexpr SurfaceChannel *PlaneInstance::*kChannelOrder[] = {
    &PlaneInstance::color,  &PlaneInstance::Kd,  &PlaneInstance::Ks,  &PlaneInstance::gloss,
    &PlaneInstance::Kl,     &PlaneInstance::Kr,  &PlaneInstance::Kt,  &PlaneInstance::c_spec,
    &PlaneInstance::c_tran, &PlaneInstance::eta, &PlaneInstance::bump};

// The order the render lifecycle (newTime, cleanup) walks them.
constexpr SurfaceChannel *PlaneInstance::*kRenderOrder[] = {
    &PlaneInstance::color,  &PlaneInstance::Kl,  &PlaneInstance::Kd,  &PlaneInstance::Ks,
    &PlaneInstance::gloss,  &PlaneInstance::Kr,  &PlaneInstance::Kt,  &PlaneInstance::c_spec,
    &PlaneInstance::c_tran, &PlaneInstance::eta, &PlaneInstance::bump};

void destroyChannels(PlaneInstance *plane) {
  for (auto member : kChannelOrder) {
    delete (plane->*member);
    plane->*member = nullptr;
  }
}

struct ChannelSpec {
  const char *name;
  int valueType;
  int textureType;
  SurfaceChannel *PlaneInstance::*member;
  double defaultValue;
};

constexpr ChannelSpec kChannels[] = {
    {"Color", LWVP_COLOR, LWVPTX_COLOR, &PlaneInstance::color, 0.78},
    {"Diffuse", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::Kd, 1.0},
    {"Specular", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::Ks, 0.0},
    {"Glossiness", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::gloss, 0.4},
    {"Luminosity", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::Kl, 0.0},
    {"Reflectivity", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::Kr, 0.0},
    {"Transparency", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::Kt, 0.0},
    {"ColorHighlights", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::c_spec, 0.0},
    {"ColorFilter", LWVP_PERCENT, LWVPTX_PERCENT, &PlaneInstance::c_tran, 0.0},
    {"RefractionIndex", LWVP_FLOAT, LWVPTX_NONE, &PlaneInstance::eta, 1.0},
};
constexpr ChannelSpec kBumpChannel = {"BumpTex", LWVP_PERCENT, LWVPTX_VECTOR, &PlaneInstance::bump,
                                      1.0};

bool makeChannel(PlaneInstance *plane, const ChannelSpec &spec, LWChanGroupID group) {
  auto *channel = new (std::nothrow)
      SurfaceChannel(spec.name, spec.valueType, spec.textureType, group, kServerName);
  if (!channel) return false;
  // A host without variant parameters gets a plane all the same, its channels at zero.
  plane->*spec.member = channel;
  return true;
}

void setDefault(PlaneInstance *plane, const ChannelSpec &spec) {
  const double value[3] = {spec.defaultValue, spec.defaultValue, spec.defaultValue};
  const LWVParmFuncs *vp = channelServices.vparm;
  if (vp && vp->setVal) vp->setVal((plane->*spec.member)->parameter(), value);
}

}  // namespace

PlaneInstance *makePlane() {
  auto *plane = new (std::nothrow) PlaneInstance;
  if (!plane) return nullptr;
  // 1. The instance's channel group; every channel lives in it.
  LWChanGroupID group = createChannelGroup(kServerName);
  plane->altitude = 0.0;
  plane->cast_shadow = 1;
  // 2. Ten channels first, then their defaults, then the bump channel.
  bool ok = true;
  for (const ChannelSpec &spec : kChannels) ok = ok && makeChannel(plane, spec, group);
  if (ok) {
    for (const ChannelSpec &spec : kChannels) setDefault(plane, spec);
    ok = makeChannel(plane, kBumpChannel, group);
    if (ok) setDefault(plane, kBumpChannel);
  }
  if (!ok) {
    destroyPlane(plane);
    return nullptr;
  }
  plane->fog_flag = 1;
  plane->fog_scale = 1.0;
  plane->refl_blur = 0.0;
  plane->tran_blur = 0.0;
  plane->refl_blur_sample = 4;
  plane->tran_blur_sample = 4;
  plane->enhance_aa = 0;
  plane->shadow_catcher = 0;
  plane->fade_start = 0.0;
  plane->fade_end = 0.0;
  return plane;
}

void destroyPlane(PlaneInstance *plane) {
  if (!plane) return;
  destroyChannels(plane);
  delete plane;
}

void copyPlane(PlaneInstance &dst, const PlaneInstance &src) {
  // 1. Channel contents, parameter onto parameter; each instance keeps its own channels.
  const LWVParmFuncs *vp = channelServices.vparm;
  for (auto member : kChannelOrder) {
    SurfaceChannel *d = dst.*member;
    const SurfaceChannel *s = src.*member;
    if (d && s && vp && vp->copy) vp->copy(d->parameter(), s->parameter());
  }
  // 2. Every other field.
  dst.altitude = src.altitude;
  dst.cast_shadow = src.cast_shadow;
  dst.fog_flag = src.fog_flag;
  dst.fog_scale = src.fog_scale;
  dst.refl_blur = src.refl_blur;
  dst.tran_blur = src.tran_blur;
  dst.refl_blur_sample = src.refl_blur_sample;
  dst.tran_blur_sample = src.tran_blur_sample;
  dst.enhance_aa = src.enhance_aa;
  dst.shadow_catcher = src.shadow_catcher;
  dst.fade_start = src.fade_start;
  dst.fade_end = src.fade_end;
  std::memcpy(dst.description, src.description, sizeof dst.description);
}

void advanceChannels(PlaneInstance &plane, double time, int frame) {
  for (auto member : kRenderOrder)
    if (SurfaceChannel *channel = plane.*member) channel->advanceTime(time, frame);
}

void releaseChannels(PlaneInstance &plane) {
  for (auto member : kRenderOrder)
    if (SurfaceChannel *channel = plane.*member) channel->releaseRenderState();
}

}  // namespace horizel
