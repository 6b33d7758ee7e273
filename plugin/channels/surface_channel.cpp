/*
 * Wraps one host variant parameter: the constructor creates it and sets it up, the destructor
 * gives it back, and the calls between ask the host for values, the texture and its render state.
 * The parameter pointer is the state they share; it stays null when creation fails, and the value,
 * texture and time calls then return zero or null or do nothing. Host service tables, and the
 * functions taken from them, are tested for null before use. The host calls back through
 * handleParameterEvent with the channel's own address.
 */
#include "channels/surface_channel.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/c_guard.h"
#include "base/host_services.h"
#include "gradient/gradient_context.h"

namespace horizel {

LWChanGroupID createChannelGroup(const char *name) {
  const HostServices &late = lookupLateServices();
  if (!late.envelopeFuncs || !late.envelopeFuncs->createGroup) return nullptr;
  return late.envelopeFuncs->createGroup(nullptr, name);
}

namespace {
// Numbers colour channels for their sub-group names. Addresses are 64 bits wide, so a
// truncated address could repeat; a counter stays unique until 2^32 colour channels exist.
std::atomic<uint32_t> nextColorNumber{1};
}  // namespace

SurfaceChannel::SurfaceChannel(const char *name, int valueType, int textureType,
                               LWChanGroupID channelGroup, const char *pluginName)
    : valueType_(valueType), textureType_(textureType), channelGroup_(channelGroup) {
  lookupChannelServices();
  const LWVParmFuncs *vp = lateServices().vparmFuncs;
  if (!vp || !vp->create) return;
  parameter_ = vp->create(valueType, textureType);
  if (!parameter_) return;

  LWTxtrContextID context = textureType == LWVPTX_NONE ? nullptr : getGradientInputContext();
  LWChanGroupID group = channelGroup;
  if (valueType == LWVP_COLOR) {
    // The buffer holds 63 characters and the suffix takes nine, so a name may have at most 54 for
    // its number to survive whole.
    std::snprintf(setupName_, sizeof setupName_, "%s_%08x", name,
                  static_cast<unsigned>(nextColorNumber.fetch_add(1)));
    const LWEnvelopeFuncs *envelopeFuncs = lateServices().envelopeFuncs;
    group = envelopeFuncs && envelopeFuncs->createGroup
                ? envelopeFuncs->createGroup(channelGroup, setupName_)
                : nullptr;
  } else {
    std::snprintf(setupName_, sizeof setupName_, "%s", name);
  }
  // The host gets this object's address as user data for its events, so the channel must stay
  // where it is for as long as the parameter lives.
  if (vp->setup)
    vp->setup(parameter_, setupName_, group, context, &SurfaceChannel::handleParameterEvent,
              pluginName, this);
  // Three components are passed whatever the value type, so scalar and colour channels both start
  // at zero.
  const double zero[3] = {0, 0, 0};
  if (vp->setVal) vp->setVal(parameter_, zero);
}

SurfaceChannel::~SurfaceChannel() {
  if (parameter_ && lateServices().vparmFuncs && lateServices().vparmFuncs->destroy)
    lateServices().vparmFuncs->destroy(parameter_);
}

Vector3d SurfaceChannel::value(double time, LWMicropol *mp) const {
  double result[3] = {0, 0, 0};
  const LWVParmFuncs *vp = lateServices().vparmFuncs;
  if (parameter_ && vp && vp->getVal) vp->getVal(parameter_, time, mp, result);
  return Vector3d::from(result);
}

double SurfaceChannel::scalarValue(double time) const {
  return value(time, nullptr).x;
}

LWTextureID SurfaceChannel::texture() const {
  const LWVParmFuncs *vp = lateServices().vparmFuncs;
  if (!parameter_ || !vp || !vp->getTex) return nullptr;
  return vp->getTex(parameter_);
}

void SurfaceChannel::advanceTime(double time, int frame) {
  LWTextureID tex = texture();
  const LWTextureFuncs *tf = lateServices().textureFuncs;
  if (tex && tf && tf->newTime) tf->newTime(tex, time, frame);
}

void SurfaceChannel::releaseRenderState() {
  LWTextureID tex = texture();
  const LWTextureFuncs *tf = lateServices().textureFuncs;
  if (tex && tf && tf->cleanup) tf->cleanup(tex);
}

int SurfaceChannel::handleParameterEvent(LWVParmID parameter, void *userData, int code,
                                         void *data) {
  guardedVoid([&] {
    auto *channel = static_cast<SurfaceChannel *>(userData);
    if (code == LWVPEVENT_AUTOSIZE) {
      if (data) {
        auto *box = static_cast<double *>(data);  // (min, max) for X, Y, Z
        for (int axis = 0; axis < 3; ++axis) {
          // Automatic sizing answers with a unit cube about the origin; X takes entries 0 and 1, Y
          // 2 and 3, Z 4 and 5.
          box[2 * axis] = -0.5;
          box[2 * axis + 1] = 0.5;
        }
      }
    } else if (code == LWVPEVENT_TEXTURE) {
      const LWVParmFuncs *vp = lateServices().vparmFuncs;
      const LWTextureFuncs *tf = lateServices().textureFuncs;
      // Texture envelopes go into the group given to the constructor, not into the sub-group made
      // for a colour channel, which no member keeps.
      if (channel && channel->channelGroup_ && vp && vp->getTex && tf && tf->setEnvGroup) {
        LWTextureID tex = vp->getTex(parameter);
        if (tex) tf->setEnvGroup(tex, channel->channelGroup_);
      }
    }
  });
  return 1;
}

}  // namespace horizel
