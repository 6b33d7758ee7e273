/*
 * Checks the light info record against a scene with one fully specified spot light and one mostly
 * default distant light. The fixture sets up the scene, then obtains the record, whose functions
 * take a light id and, for properties that can be keyed, a time. Ids that are not lights of the
 * scene must give dark, neutral answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/core/service_registry.h"
#include "host/host.h"
#include "lwlightinfo.h"

namespace horizel::host {
namespace {

constexpr double kEps = 1e-12;

class LightInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene &scene = host.scene();
    scene.ambientColor = Vec3{1, 0.5, 0.25};
    scene.ambientIntensity.addKey(0.0, 0.0);
    scene.ambientIntensity.addKey(2.0, 0.4);
    Light spot;
    spot.name = "Spot";
    spot.type = LWLIGHT_SPOT;
    spot.color = Vec3{1, 0.5, 0.25};
    spot.intensity.addKey(0.0, 2.0);
    spot.intensity.addKey(1.0, 4.0);
    spot.falloff = LWLFALL_INVDIST2;
    spot.range.addKey(0.0, 10.0);
    spot.range.addKey(1.0, 20.0);
    spot.coneDegrees = 30.0;
    spot.edgeDegrees = 5.0;
    spot.shadowType = LWLSHAD_RAYTRACE;
    spot.shadowColor = Vec3{0, 0, 0.5};
    spot.flags = LWLFL_NO_SPECULAR;
    // An arbitrary address used as an identity: the test compares it and never reads through it.
    spot.projImage = reinterpret_cast<LWImageID>(uintptr_t{0x1234});
    Light sun;
    sun.name = "Sun";
    sun.type = LWLIGHT_DISTANT;
    sun.shadowType = LWLSHAD_OFF;
    scene.lights = {spot, sun};
    info = static_cast<LWLightInfo *>(hostGlobal(LWLIGHTINFO_GLOBAL, GFUSE_TRANSIENT));
    ASSERT_NE(info, nullptr);
  }
  Host host;
  LWLightInfo *info = nullptr;
};

TEST_F(LightInfoTest, PropertiesAtTime) {
  const LWItemID spot = lightId(0);
  LWDVector c;
  // Colour comes back multiplied by intensity, so (1, 0.5, 0.25) times 3 gives (3, 1.5, 0.75).
  // Ambient light below follows the same rule.
  info->color(spot, 0.5, c);  // intensity 3 halfway between its keys
  EXPECT_NEAR(c[0], 3.0, kEps);
  EXPECT_NEAR(c[1], 1.5, kEps);
  EXPECT_NEAR(c[2], 0.75, kEps);
  info->ambient(1.0, c);  // intensity 0.2
  EXPECT_NEAR(c[0], 0.2, kEps);
  EXPECT_NEAR(c[1], 0.1, kEps);
  EXPECT_NEAR(c[2], 0.05, kEps);
  double radius = 0, edge = 0;
  // Cone angles are stored in degrees and returned in radians: 30 becomes pi / 6 and 5 becomes pi
  // / 36.
  info->coneAngles(spot, 0.0, &radius, &edge);
  EXPECT_NEAR(radius, kPi / 6, kEps);
  EXPECT_NEAR(edge, kPi / 36, kEps);
  // A quarter of the way from 10 to 20.
  EXPECT_NEAR(info->range(spot, 0.25), 12.5, kEps);
  info->shadowColor(spot, 0.0, c);
  EXPECT_NEAR(c[2], 0.5, kEps);
  EXPECT_EQ(info->type(spot), LWLIGHT_SPOT);
  EXPECT_EQ(info->falloff(spot), LWLFALL_INVDIST2);
  EXPECT_EQ(info->shadowType(spot), LWLSHAD_RAYTRACE);
  EXPECT_EQ(info->flags(spot), unsigned{LWLFL_NO_SPECULAR});
  EXPECT_EQ(info->projImage(spot), reinterpret_cast<LWImageID>(uintptr_t{0x1234}));
  EXPECT_EQ(info->type(lightId(1)), LWLIGHT_DISTANT);
  EXPECT_EQ(info->shadowType(lightId(1)), LWLSHAD_OFF);
  EXPECT_EQ(info->projImage(lightId(1)), nullptr);
}

TEST_F(LightInfoTest, UnknownLightIsDark) {
  const LWItemID ids[] = {nullptr, lightId(2), objectId(0), cameraId(0), LWITEM_RADIOSITY};
  for (size_t i = 0; i < std::size(ids); ++i) {
    // Non-zero starting values show that the outputs are overwritten with zero, unlike the item
    // record's param, which leaves them alone for an unknown item.
    LWDVector c = {9, 9, 9};
    info->color(ids[i], 0.0, c);
    EXPECT_EQ(c[0] + c[1] + c[2], 0.0) << "case " << i;
    double radius = 9, edge = 9;
    info->coneAngles(ids[i], 0.0, &radius, &edge);
    EXPECT_EQ(radius, 0.0) << "case " << i;
    EXPECT_EQ(edge, 0.0) << "case " << i;
    EXPECT_EQ(info->type(ids[i]), -1) << "case " << i;
    EXPECT_EQ(info->shadowType(ids[i]), LWLSHAD_OFF) << "case " << i;
    EXPECT_EQ(info->flags(ids[i]), 0u) << "case " << i;
    EXPECT_EQ(info->projImage(ids[i]), nullptr) << "case " << i;
  }
  // Null outputs are ignored rather than written through.
  info->coneAngles(lightId(0), 0.0, nullptr, nullptr);
  info->color(lightId(0), 0.0, nullptr);
  info->ambient(0.0, nullptr);
}

}  // namespace
}  // namespace horizel::host
