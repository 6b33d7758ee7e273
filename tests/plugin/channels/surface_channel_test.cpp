/*
 * Exercises surface channels against a test host: the names and envelope groups their parameters
 * get, the value of a fresh one, which of them receive the gradient context, and how the parameter
 * event callback answers. Each test starts with a new Host; the fixture activates the handler on
 * it before creating the instance group that the channels are built in. The tests then change a
 * parameter's state through the same function table the channels use and look at the host's own
 * objects to see the effect.
 */
#include "channels/surface_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/host_services.h"
#include "gradient/gradient_context.h"
#include "host/animation/envelopes.h"
#include "host/host.h"
#include "host/textures/vparm.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;

class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetGradientInputContext();  // an earlier test's host, and its context, are gone
    ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
    group = createChannelGroup("Vethra_Horizel");
    ASSERT_NE(group, nullptr);
  }
  // The group the parameter's envelopes are created in (made on request).
  host::ChannelGroup *envelopeGroup(const SurfaceChannel &channel) {
    const LWVParmFuncs *vp = lateServices().vparmFuncs;
    // The envelope state has to be set before getEnv is asked for envelopes. The parameter stays
    // in that state afterwards.
    vp->setState(channel.parameter(), LWVPSF_ENV);
    // Room for the three components of a vector parameter. Only the first entry is read, so the
    // helper serves scalar channels too.
    LWEnvelopeID envelopes[3] = {nullptr, nullptr, nullptr};
    vp->getEnv(channel.parameter(), envelopes);
    return envelopes[0] ? host::fromId(envelopes[0])->group() : nullptr;
  }
  Host host;
  test::HandlerRecords records;
  LWChanGroupID group = nullptr;
};

// Accepts "Color_" followed by exactly eight lowercase hex digits, 14 characters in all:
// "Color_0000001f" passes, "Color_1f" fails on its length and "Color_0000001F" on its capital.
bool isColourName(const std::string &name) {
  if (name.size() != 6 + 8 || name.rfind("Color_", 0) != 0) return false;
  for (char c : name.substr(6))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

TEST_F(Channel, ColourChannelsGetNumberedSubGroups) {
  std::set<std::string> names;
  SurfaceChannel *colours[3];
  // All three channels stay alive until the names are counted, because the numbers have to differ
  // between channels that exist at the same time.
  for (auto &colour : colours) {
    colour = new SurfaceChannel("Color", LWVP_COLOR, LWVPTX_COLOR, group, "Vethra_Horizel");
    ASSERT_TRUE(colour->valid());
    const std::string name = host::fromId(colour->parameter())->name();
    EXPECT_TRUE(isColourName(name)) << name;
    names.insert(name);
    host::ChannelGroup *sub = envelopeGroup(*colour);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->name, name) << "the sub-group bears the parameter's name";
    EXPECT_EQ(host::toId(sub->parent), group) << "inside the instance group";
    EXPECT_EQ(colour->channelGroup(), group) << "the channel keeps the instance group";
  }
  EXPECT_EQ(names.size(), 3u) << "a different number for every live colour channel";
  for (auto *colour : colours) delete colour;

  SurfaceChannel diffuse("Diffuse", LWVP_PERCENT, LWVPTX_PERCENT, group, "Vethra_Horizel");
  EXPECT_EQ(host::fromId(diffuse.parameter())->name(), "Diffuse");
  EXPECT_EQ(host::toId(envelopeGroup(diffuse)), group) << "plain channels use the group itself";
}

TEST_F(Channel, FreshParameterHoldsZero) {
  SurfaceChannel colour("Color", LWVP_COLOR, LWVPTX_COLOR, group, "Vethra_Horizel");
  const Vector3d v = colour.value(0.0, nullptr);
  EXPECT_EQ(v.x, 0.0);
  EXPECT_EQ(v.y, 0.0);
  EXPECT_EQ(v.z, 0.0);
  EXPECT_EQ(colour.scalarValue(0.0), 0.0);
  // No texture exists until the parameter is put in the texture state, as the next test does.
  EXPECT_EQ(colour.texture(), nullptr);
}

TEST_F(Channel, TextureContextOnlyForTexturableChannels) {
  SurfaceChannel diffuse("Diffuse", LWVP_PERCENT, LWVPTX_PERCENT, group, "Vethra_Horizel");
  const LWVParmFuncs *vp = lateServices().vparmFuncs;  // what the channels use
  ASSERT_NE(vp, nullptr);
  vp->setState(diffuse.parameter(), LWVPSF_TEX);
  ASSERT_NE(diffuse.texture(), nullptr);
  EXPECT_EQ(
      reinterpret_cast<LWTxtrContextID>(host::fromId(diffuse.parameter())->texture()->context()),
      getGradientInputContext());
  SurfaceChannel eta("RefractionIndex", LWVP_FLOAT, LWVPTX_NONE, group, "Vethra_Horizel");
  vp->setState(eta.parameter(), LWVPSF_TEX);
  // Either outcome is accepted for a channel made with LWVPTX_NONE: no texture at all, or one
  // without a context.
  if (eta.texture()) {
    EXPECT_EQ(host::fromId(eta.parameter())->texture()->context(), nullptr);
  }
}

TEST_F(Channel, EventsAnswerOneAndSizeTheUnitCube) {
  SurfaceChannel diffuse("Diffuse", LWVP_PERCENT, LWVPTX_PERCENT, group, "Vethra_Horizel");
  // Every bound starts different from the expected one, so an axis the handler leaves unwritten is
  // noticed.
  double box[3][2] = {{-7, 7}, {0, 100}, {3, 4}};
  EXPECT_EQ(
      SurfaceChannel::handleParameterEvent(diffuse.parameter(), &diffuse, LWVPEVENT_AUTOSIZE, box),
      1);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(box[axis][0], -0.5) << "axis " << axis;
    EXPECT_EQ(box[axis][1], 0.5) << "axis " << axis;
  }
  // Code 7 without a texture, and unknown codes, change nothing.
  double untouched[6] = {1, 2, 3, 4, 5, 6};
  for (int code : {LWVPEVENT_TEXTURE, 0, 99}) {
    EXPECT_EQ(SurfaceChannel::handleParameterEvent(diffuse.parameter(), &diffuse, code, untouched),
              1)
        << "code " << code;
    EXPECT_EQ(untouched[0], 1) << "code " << code;
  }
}

}  // namespace
}  // namespace horizel
