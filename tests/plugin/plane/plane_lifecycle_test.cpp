// Making, copying and destroying planes: the values a new plane starts from, the order in
// which the host sees its channels made, and a copy of every setting.
#include "plane/plane_lifecycle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/host_services.h"
#include "host/host.h"
#include "host/textures/vparm.h"
#include "persistence_support.h"
#include "plane/setting_table.h"
#include "test_support.h"

namespace horizel {
namespace {

// Holds one host for the test and the planes made on it. TearDown runs before the members are
// destroyed, so the planes go while the host still exists.
class PlaneLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
    vp = host.services().lookupAs<const LWVParmFuncs>(LWVPARMFUNCS_GLOBAL);
    ASSERT_NE(vp, nullptr);
  }
  void TearDown() override {
    for (PlaneInstance *plane : planes) destroyPlane(plane);
  }
  // A null result fails the test and stays off the list, so TearDown has no null to destroy.
  PlaneInstance *make() {
    PlaneInstance *plane = makePlane();
    EXPECT_NE(plane, nullptr);
    if (plane) planes.push_back(plane);
    return plane;
  }
  // The components start at -1, which is none of the expected defaults, so a value the host didn't
  // write can't pass for one. For parameters other than colours the tests look at x alone.
  Vector3d valueOf(const SurfaceChannel *channel) const {
    double v[3] = {-1, -1, -1};
    vp->getVal(channel->parameter(), 0.0, nullptr, v);
    return Vector3d::from(v);
  }
  // Gives all three components the same value, so one call serves colours and single numbers
  // alike.
  void setValue(SurfaceChannel *channel, double value) const {
    const double v[3] = {value, value, value};
    vp->setVal(channel->parameter(), v);
  }
  host::Host host;
  test::HandlerRecords records;
  const LWVParmFuncs *vp = nullptr;
  std::vector<PlaneInstance *> planes;
};

// The member pointer lets one table row find its channel in whichever plane is tested. For a
// colour, `value` is expected in all three components.
struct ChannelDefault {
  SurfaceChannel *PlaneInstance::*member;
  const char *name;
  int valueType, textureType;
  double value;
};
const ChannelDefault kChannelDefaults[] = {
    {&PlaneInstance::color, "Color", LWVP_COLOR, LWVPTX_COLOR, 0.78},
    {&PlaneInstance::Kd, "Diffuse", LWVP_PERCENT, LWVPTX_PERCENT, 1.0},
    {&PlaneInstance::Ks, "Specular", LWVP_PERCENT, LWVPTX_PERCENT, 0.0},
    {&PlaneInstance::gloss, "Glossiness", LWVP_PERCENT, LWVPTX_PERCENT, 0.4},
    {&PlaneInstance::Kl, "Luminosity", LWVP_PERCENT, LWVPTX_PERCENT, 0.0},
    {&PlaneInstance::Kr, "Reflectivity", LWVP_PERCENT, LWVPTX_PERCENT, 0.0},
    {&PlaneInstance::Kt, "Transparency", LWVP_PERCENT, LWVPTX_PERCENT, 0.0},
    {&PlaneInstance::c_spec, "ColorHighlights", LWVP_PERCENT, LWVPTX_PERCENT, 0.0},
    {&PlaneInstance::c_tran, "ColorFilter", LWVP_PERCENT, LWVPTX_PERCENT, 0.0},
    {&PlaneInstance::eta, "RefractionIndex", LWVP_FLOAT, LWVPTX_NONE, 1.0},
    {&PlaneInstance::bump, "BumpTex", LWVP_PERCENT, LWVPTX_VECTOR, 1.0},
};

// The expected values are written out here and not taken from kSettings, so a changed initial
// value in that table fails this test, while the next one would follow the table.
TEST_F(PlaneLifecycle, NewPlaneHasTheDefaults) {
  PlaneInstance *plane = make();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->altitude, 0.0);
  EXPECT_EQ(plane->cast_shadow, 1);
  EXPECT_EQ(plane->fog_flag, 1);
  EXPECT_EQ(plane->fog_scale, 1.0);
  EXPECT_EQ(plane->refl_blur, 0.0);
  EXPECT_EQ(plane->tran_blur, 0.0);
  EXPECT_EQ(plane->refl_blur_sample, 4);
  EXPECT_EQ(plane->tran_blur_sample, 4);
  EXPECT_EQ(plane->enhance_aa, 0);
  EXPECT_EQ(plane->shadow_catcher, 0);
  EXPECT_EQ(plane->fade_start, 0.0);
  EXPECT_EQ(plane->fade_end, 0.0);
  for (const ChannelDefault &d : kChannelDefaults) {
    const SurfaceChannel *channel = plane->*d.member;
    // ASSERT, as the lines below dereference the channel.
    ASSERT_NE(channel, nullptr) << d.name;
    EXPECT_EQ(channel->valueType(), d.valueType) << d.name;
    EXPECT_EQ(channel->textureType(), d.textureType) << d.name;
    const Vector3d v = valueOf(channel);
    EXPECT_DOUBLE_EQ(v.x, d.value) << d.name;
    if (d.valueType == LWVP_COLOR) {
      EXPECT_DOUBLE_EQ(v.y, d.value) << d.name;
      EXPECT_DOUBLE_EQ(v.z, d.value) << d.name;
    }
    // Channel names: the colour channel carries its number, the others their plain name.
    const std::string name = host::fromId(channel->parameter())->name();
    // rfind from position 0 can match only at the start, so this is a prefix test. ColorHighlights
    // and ColorFilter have no underscore after "Color" and don't match it.
    if (d.valueType == LWVP_COLOR)
      EXPECT_EQ(name.rfind("Color_", 0), 0u) << name;
    else
      EXPECT_EQ(name, d.name);
  }
}

// Walks the whole setting table, so a row added there is checked without a change here. A channel
// is compared by its types and its first component.
TEST_F(PlaneLifecycle, EverySettingStartsAtItsRowsValue) {
  PlaneInstance *plane = make();
  ASSERT_NE(plane, nullptr);
  for (const SettingRow &row : kSettings) {
    if (!row.isChannel()) {
      EXPECT_EQ(test::plainValue(*plane, row), row.initial) << row.name;
      continue;
    }
    const SurfaceChannel *channel = plane->*row.member.channel;
    ASSERT_NE(channel, nullptr) << row.name;
    EXPECT_EQ(channel->valueType(), row.channel.valueType) << row.name;
    EXPECT_EQ(channel->textureType(), row.channel.textureType) << row.name;
    EXPECT_DOUBLE_EQ(valueOf(channel).x, row.initial) << row.name;
  }
}

// The host's variant parameter service with `setup` and `setVal` recorded, in the order the
// host sees them: "setup NAME" and "value NAME V".
std::vector<std::string> hostCalls;
// setVal receives only the parameter's id, so recordSetup stores the name under that id for
// recordSetVal to print.
std::map<LWVParmID, std::string> parameterNames;
const LWVParmFuncs *realVParm = nullptr;

// Drops the colour channel's number, so the expected list doesn't depend on how many planes were
// made before. The real call gets the full name.
int recordSetup(LWVParmID parm, const char *name, LWChanGroupID group, LWTxtrContextID context,
                LWVParmEventFunc *event, const char *plugin, void *data) {
  std::string shown = name;
  if (shown.rfind("Color_", 0) == 0) shown = "Color";
  parameterNames[parm] = shown;
  hostCalls.push_back("setup " + shown);
  return realVParm->setup(parm, name, group, context, event, plugin, data);
}

// Records the first component alone. %g drops trailing zeros, so 1.0 becomes "1" and 0.78 stays
// "0.78", as the expected strings are written.
int recordSetVal(LWVParmID parm, const double *value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value[0]);
  hostCalls.push_back("value " + parameterNames[parm] + " " + text);
  return realVParm->setVal(parm, value);
}

// Puts a recording copy of the parameter service in the module's service table while one plane is
// made, then compares the complete list of calls, so an extra or missing call fails as well as a
// wrong order.
TEST_F(PlaneLifecycle, ChannelsAreMadeInOrderTheirValuesSetBeforeTheBumpChannelIsMade) {
  lookupLateServices();  // as the first plane made would
  realVParm = lateServices().vparmFuncs;
  ASSERT_NE(realVParm, nullptr);
  // A copy of the whole record, so the functions not replaced below still reach the host directly.
  LWVParmFuncs recording = *realVParm;
  recording.setup = recordSetup;
  recording.setVal = recordSetVal;
  hostServices.vparmFuncs = &recording;
  hostCalls.clear();
  parameterNames.clear();
  PlaneInstance *plane = make();
  // Put back before the assertion, which may leave the test: `recording` is a local, and TearDown
  // still destroys planes through the module's services.
  hostServices.vparmFuncs = realVParm;
  ASSERT_NE(plane, nullptr);

  // Each channel is set up and cleared to zero as it is made; the first ten then get their
  // values, and only then is the bump channel made.
  const char *const firstTen[] = {
      "Color",        "Diffuse",      "Specular",        "Glossiness",  "Luminosity",
      "Reflectivity", "Transparency", "ColorHighlights", "ColorFilter", "RefractionIndex"};
  const char *const values[] = {"0.78", "1", "0", "0.4", "0", "0", "0", "0", "0", "1"};
  // Comes to 33 calls: ten pairs of setup and zero, ten values, and three for the bump channel.
  std::vector<std::string> expected;
  for (const char *name : firstTen) {
    expected.push_back(std::string("setup ") + name);
    expected.push_back(std::string("value ") + name + " 0");
  }
  for (size_t i = 0; i < std::size(firstTen); ++i)
    expected.push_back(std::string("value ") + firstTen[i] + " " + values[i]);
  expected.push_back("setup BumpTex");
  expected.push_back("value BumpTex 0");
  expected.push_back("value BumpTex 1");
  EXPECT_EQ(hostCalls, expected);
}

// Gives the source plane settings unlike a new plane's, copies it, and checks values and channel
// pointers separately: the values must match while each plane keeps the channel objects it had.
TEST_F(PlaneLifecycle, CopyCarriesEverySettingAndKeepsEachPlanesOwnChannels) {
  PlaneInstance *from = make();
  PlaneInstance *to = make();
  ASSERT_TRUE(from && to);
  std::mt19937 rng(3);
  // Taken before the copy, to show later that the target's settings really changed.
  const test::PlainSettings initial = test::plainOf(*to);
  for (const SettingRow &row : kSettings)
    if (!row.isChannel()) test::setPlainValue(*from, row, test::otherValue(row, rng));
  // Set and compared by itself, because PlainSettings holds numbers only.
  std::strcpy(from->description, "Vethra's Horizel version 0.35");
  const std::vector<SurfaceChannel *> fromChannels = test::channelsOf(*from);
  const std::vector<SurfaceChannel *> ownChannels = test::channelsOf(*to);
  // Gives 0.3, 0.4, 0.5 and so on, a different value per channel, so two channels swapped in the
  // copy would show.
  for (size_t i = 0; i < fromChannels.size(); ++i) setValue(fromChannels[i], 0.1 * (i + 3));

  copyPlane(*to, *from);

  for (size_t i = 0; i < kSettingCount; ++i) {
    const SettingRow &row = kSettings[i];
    if (row.isChannel()) continue;
    // Without this check the equality below could also hold for a setting that had kept its
    // initial value in both planes.
    EXPECT_NE(test::plainValue(*to, row), initial.values[i]) << row.name;
    EXPECT_EQ(test::plainValue(*to, row), test::plainValue(*from, row)) << row.name;
  }
  EXPECT_STREQ(to->description, "Vethra's Horizel version 0.35");
  const std::vector<SurfaceChannel *> channels = test::channelsOf(*to);
  const std::vector<const SettingRow *> rows = test::channelRows();
  for (size_t i = 0; i < channels.size(); ++i) {
    // The pointer must be the one noted before the copy. Taking over the source's pointer would
    // make both planes share, and later destroy, one channel.
    EXPECT_EQ(channels[i], ownChannels[i]) << rows[i]->name;
    EXPECT_NE(channels[i], fromChannels[i]) << rows[i]->name;
    EXPECT_DOUBLE_EQ(valueOf(channels[i]).x, 0.1 * (i + 3)) << rows[i]->name;
  }
  // The copies are independent afterwards.
  const double copied = valueOf(to->Kd).x;
  // Kd is the second channel, so both planes hold 0.4 here; if they shared a parameter, the target
  // would read 0.9 as well.
  setValue(from->Kd, 0.9);
  EXPECT_EQ(valueOf(to->Kd).x, copied);
}

}  // namespace
}  // namespace horizel
