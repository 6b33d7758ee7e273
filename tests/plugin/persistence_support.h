// Helpers of the persistence tests: plane instances made through the real host, their
// settings read out and compared, random settings, and saving and loading in either
// encoding.
#pragma once

#include <array>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/states/save_state.h"
#include "plane/setting_table.h"
#include "test_support.h"

namespace horizel::test {

// Every plain (not channel) setting of a plane, by row of the setting table, comparable as a
// whole; a channel's entry stays 0.
struct PlainSettings {
  std::array<double, kSettingCount> values{};
  double &operator[](std::string_view name);
  bool operator==(const PlainSettings &) const = default;
};
std::ostream &operator<<(std::ostream &out, const PlainSettings &s);
PlainSettings plainOf(const PlaneInstance &p);

// One plain setting's value as a double, and setting it.
double plainValue(const PlaneInstance &p, const SettingRow &row);
void setPlainValue(PlaneInstance &p, const SettingRow &row, double value);

// A value of a plain setting other than a new plane's, within the panel's limits: a check
// box turned over, a count or a number moved away from its initial value.
double otherValue(const SettingRow &row, std::mt19937 &rng);

// The rows of the channels, in the order of the records (color, Kd, ..., bump), and the
// channels of an instance in that order.
std::vector<const SettingRow *> channelRows();
std::vector<SurfaceChannel *> channelsOf(PlaneInstance &p);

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

  // Every plain setting at another value than a new plane's, and random channel values; some
  // channels enveloped, some textured with layers whose opacity is animated and some of
  // which use one of `images`.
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
