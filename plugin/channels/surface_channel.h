// One animatable, texturable surface parameter of a plane instance. The channel owns one
// host variant parameter; the host stores, edits and evaluates its value, envelopes and
// texture.
#pragma once

#include "base/vector3d.h"
#include "lwsdk.h"

namespace horizel {

// The channel group of one instance, made in the late set's envelope service; the host
// keeps it (nobody releases it). Null when the host offers no envelope service.
LWChanGroupID createChannelGroup(const char *name);

class SurfaceChannel {
 public:
  // Creates and sets up the host parameter. Check `valid()` afterwards: the host may
  // refuse to create the parameter.
  SurfaceChannel(const char *name, int valueType, int textureType, LWChanGroupID channelGroup,
                 const char *pluginName);
  virtual ~SurfaceChannel();
  SurfaceChannel(const SurfaceChannel &) = delete;
  SurfaceChannel &operator=(const SurfaceChannel &) = delete;

  bool valid() const { return parameter_ != nullptr; }

  // Value at `time` through envelopes and texture layers at the shading point. Single-
  // component channels deliver their value in x.
  Vector3d value(double time, LWMicropol *mp) const;
  // First component at `time`, envelopes only (no shading point, so no texture).
  double scalarValue(double time) const;
  // The parameter's texture, or null.
  LWTextureID texture() const;

  void advanceTime(double time, int frame);
  void releaseRenderState();

  // Event function handed to the host at set-up; `userData` is the channel. Returns 1.
  static int handleParameterEvent(LWVParmID parameter, void *userData, int code, void *data);

  int valueType() const { return valueType_; }
  int textureType() const { return textureType_; }
  LWChanGroupID channelGroup() const { return channelGroup_; }
  LWVParmID parameter() const { return parameter_; }
  // The name the parameter was set up with ("Color_0000002a" for colour channels).
  const char *setupName() const { return setupName_; }

 private:
  int valueType_;
  int textureType_;
  LWChanGroupID channelGroup_;
  LWVParmID parameter_ = nullptr;
  char setupName_[64] = {};
};

}  // namespace horizel
