// Helpers of the persistence tests: plane instances made through the real host, their
// settings read out and compared, random settings, and saving and loading in either
// encoding.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/states/save_state.h"
#include "plane/plane_instance.h"
#include "test_support.h"

namespace horizel::test {

// The twelve plain settings, comparable as a whole.
struct PlainSettings {
  double altitude, fog_scale, refl_blur, tran_blur;
  int cast_shadow, fog_flag, refl_blur_sample, tran_blur_sample, enhance_aa;
  int shadow_catcher;
  double fade_start, fade_end;
  bool operator==(const PlainSettings &) const = default;
};
PlainSettings plainOf(const PlaneInstance &p);
void setPlain(PlaneInstance &p, const PlainSettings &s);

// The channels of an instance in table order (color, Kd, ..., bump).
std::array<SurfaceChannel *, 11> channelsOf(PlaneInstance &p);

// What a channel holds as far as persistence goes: state bits, values at a few times,
// per layer its image and its opacity envelope at those times.
struct ChannelContent {
  int state = 0;
  std::vector<double> values;
  std::vector<LWImageID> layerImages;
  std::vector<double> layerOpacity;
  bool operator==(const ChannelContent &) const = default;
};
ChannelContent contentOf(const SurfaceChannel &channel);

// A host with the module's handler activated, and instances destroyed at the end.
class PlaneFixture {
 public:
  PlaneFixture();
  ~PlaneFixture();
  PlaneInstance *make();
  // Destroys an instance made by make() before the fixture ends.
  void destroy(PlaneInstance *p);
  host::Host &host() { return host_; }
  const LWVParmFuncs &vparm() const;
  const LWEnvelopeFuncs &envelopes() const;
  const LWTextureFuncs &textures() const;
  const LWChannelInfo &channelInfo() const;

  // Random plain settings and channel values; some channels enveloped, some textured with
  // layers whose opacity is animated and some of which use one of `images`.
  void randomize(PlaneInstance &p, unsigned seed, const std::vector<LWImageID> &images);
  // Adds `layers` checker layers to a channel's texture (texturing it first).
  LWTextureID texture(SurfaceChannel &channel, int layers);
  LWImageID addImage(const std::string &name);

 private:
  host::Host host_;
  HandlerRecords records_;
  std::vector<PlaneInstance *> planes_;
};

std::string saveInstanceTo(PlaneInstance *p, host::IoEncoding encoding);
void loadInstanceFrom(PlaneInstance *p, host::IoEncoding encoding, const std::string &data);

const char *encodingName(host::IoEncoding e);
inline constexpr host::IoEncoding kBothEncodings[] = {host::IoEncoding::Binary,
                                                      host::IoEncoding::Text};

}  // namespace horizel::test
