#include "module/handler_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cache/item_param_cache.h"
#include "host/animation/vparm.h"
#include "host/host.h"
#include "plane/plane_instance.h"
#include "render/frame_time.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;

class PlaneInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
    vp = host.services().lookupAs<const LWVParmFuncs>(LWVPARMFUNCS_GLOBAL);
    ASSERT_NE(vp, nullptr);
  }
  PlaneInstance *create() {
    LWError error = nullptr;
    auto *plane = static_cast<PlaneInstance *>(records.inst.create(nullptr, nullptr, &error));
    EXPECT_EQ(error, nullptr);
    return plane;
  }
  Vector3d valueOf(const SurfaceChannel *channel) const {
    double v[3] = {-1, -1, -1};
    vp->getVal(channel->parameter(), 0.0, nullptr, v);
    return Vector3d::from(v);
  }
  void setValue(SurfaceChannel *channel, double value) const {
    const double v[3] = {value, value, value};
    vp->setVal(channel->parameter(), v);
  }
  Host host;
  test::HandlerRecords records;
  const LWVParmFuncs *vp = nullptr;
};

struct ChannelDefault {
  SurfaceChannel *PlaneInstance::*member;
  const char *name;
  int valueType, textureType;
  double value;
};
const ChannelDefault kDefaults[] = {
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

TEST_F(PlaneInstanceTest, NewInstanceHasTheDefaults) {
  PlaneInstance *plane = create();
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
  for (size_t i = 0; i < std::size(kDefaults); ++i) {
    const ChannelDefault &d = kDefaults[i];
    const SurfaceChannel *channel = plane->*d.member;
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
    if (d.valueType == LWVP_COLOR)
      EXPECT_EQ(name.rfind("Color_", 0), 0u) << name;
    else
      EXPECT_EQ(name, d.name);
  }
  records.inst.destroy(plane);
}

TEST_F(PlaneInstanceTest, DescriptionFlagsAndItems) {
  PlaneInstance *plane = create();
  ASSERT_NE(plane, nullptr);
  const char *text = records.inst.descln(plane);
  EXPECT_STREQ(text, "Vethra's Horizel version 0.35");
  EXPECT_EQ(text, plane->description);
  EXPECT_EQ(records.inst.descln(plane), text) << "the same buffer every time";
  EXPECT_EQ(records.handler.flags(plane), 7u);
  EXPECT_EQ(records.item.useItems(plane), nullptr);
  const LWItemID ids[] = {host::lightId(0), host::lightId(1), nullptr};
  const double altitude = plane->altitude;
  records.item.changeID(plane, ids);
  EXPECT_EQ(plane->altitude, altitude);
  records.inst.destroy(plane);
}

TEST_F(PlaneInstanceTest, CopyKeepsEachInstancesOwnChannels) {
  PlaneInstance *from = create();
  PlaneInstance *to = create();
  ASSERT_TRUE(from && to);
  from->altitude = -2.5;
  from->cast_shadow = 0;
  from->fog_flag = 0;
  from->fog_scale = 3.0;
  from->refl_blur = 0.25;
  from->tran_blur = 0.5;
  from->refl_blur_sample = 7;
  from->tran_blur_sample = 9;
  from->enhance_aa = 1;
  records.inst.descln(from);
  for (size_t i = 0; i < std::size(kDefaults); ++i) setValue(from->*kDefaults[i].member, 0.1 * i);

  SurfaceChannel *ownChannels[std::size(kDefaults)];
  for (size_t i = 0; i < std::size(kDefaults); ++i) ownChannels[i] = to->*kDefaults[i].member;
  EXPECT_EQ(records.inst.copy(to, from), nullptr);

  EXPECT_EQ(to->altitude, -2.5);
  EXPECT_EQ(to->cast_shadow, 0);
  EXPECT_EQ(to->fog_flag, 0);
  EXPECT_EQ(to->fog_scale, 3.0);
  EXPECT_EQ(to->refl_blur, 0.25);
  EXPECT_EQ(to->tran_blur, 0.5);
  EXPECT_EQ(to->refl_blur_sample, 7);
  EXPECT_EQ(to->tran_blur_sample, 9);
  EXPECT_EQ(to->enhance_aa, 1);
  EXPECT_STREQ(to->description, "Vethra's Horizel version 0.35");
  for (size_t i = 0; i < std::size(kDefaults); ++i) {
    SurfaceChannel *channel = to->*kDefaults[i].member;
    EXPECT_EQ(channel, ownChannels[i]) << kDefaults[i].name;
    EXPECT_NE(channel, from->*kDefaults[i].member) << kDefaults[i].name;
    EXPECT_DOUBLE_EQ(valueOf(channel).x, 0.1 * i) << kDefaults[i].name;
  }
  // The copies are independent afterwards.
  setValue(from->Kd, 0.9);
  EXPECT_DOUBLE_EQ(valueOf(to->Kd).x, 0.1);
  records.inst.destroy(from);
  records.inst.destroy(to);
}

TEST_F(PlaneInstanceTest, NewTimeStoresTheTimeUntilTheNext) {
  PlaneInstance *plane = create();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(records.rend.init(plane, 0), nullptr);
  EXPECT_EQ(records.rend.newTime(plane, 75, 2.5), nullptr);
  EXPECT_EQ(currentTime, 2.5);
  records.rend.cleanup(plane);
  EXPECT_EQ(currentTime, 2.5);
  records.rend.newTime(plane, 0, 0.0);
  records.inst.destroy(plane);
}

TEST_F(PlaneInstanceTest, NewTimeRefillsTheGlobalCache) {
  host::Light light;
  light.xf.position.addKey(0.0, host::Vec3{0, 0, 0});
  light.xf.position.addKey(2.0, host::Vec3{0, 4, 0});
  host.scene().lights.push_back(light);
  PlaneInstance *plane = create();
  ASSERT_NE(plane, nullptr);
  records.rend.newTime(plane, 30, 1.0);
  double pos[3] = {0, 0, 0};
  lookupGlobalItemParam(host::lightId(0), LWIP_W_POSITION, pos);
  EXPECT_DOUBLE_EQ(pos[1], 2.0);
  records.rend.newTime(plane, 0, 0.0);
  records.inst.destroy(plane);
}

}  // namespace
}  // namespace horizel
