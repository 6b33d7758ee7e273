#include "gradient/gradient_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/host_services.h"
#include "base/vector3d.h"
#include "gradient/occlusion.h"
#include "host/host.h"
#include "host/services/info/object_info_service.h"

namespace horizel {
namespace {

using host::Vec3;
constexpr double kHalfPi = 1.5707963267948966;

// The test's own ray functions for the shading record, steered by the fixture.
struct RayLog {
  int casts = 0;
  double castResult = -1.0;
  Vec3 lightDirection{0, -1, 0};  // from the light towards the point
  int radiosity = 0;              // what illuminate answers for LWITEM_RADIOSITY
};
thread_local RayLog *rays = nullptr;

double countingCast(const LWDVector, const LWDVector) {
  ++rays->casts;
  return rays->castResult;
}

int testIlluminate(LWItemID light, const LWDVector, LWDVector direction, LWDVector color) {
  if (light == LWITEM_RADIOSITY) {
    if (!rays->radiosity) return 0;
    color[0] = color[1] = color[2] = 0.25;
    return 1;
  }
  rays->lightDirection.store(direction);
  color[0] = 0.5;
  color[1] = 1.0;
  color[2] = 1.5;  // mean 1
  return 1;
}

// A scene of a pitched box, a weight-mapped mesh, a point light above the origin, a second
// point light and a distant light, all read through the real host's services.
class GradientInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Scene &scene = host.scene();
    host::Object box;
    box.name = "Box";
    box.shape = host::Shape::Box;
    box.xf.position = Vec3{2, 0, 0};
    box.xf.rotation = Vec3{0, 90, 0};  // pitched: its up axis lies along +Z
    box.excludedLights = {"Fill"};
    scene.objects.push_back(box);
    host::Object mesh;
    mesh.name = "Mesh";
    mesh.shape = host::Shape::Mesh;
    mesh.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    mesh.mesh.triangles = {0, 1, 2, 1, 3, 2};
    mesh.mesh.weightMaps["Wet"] = {0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
    scene.objects.push_back(mesh);
    host::Light key;
    key.name = "Key";
    key.xf.position = Vec3{0, 10, 0};
    scene.lights.push_back(key);
    host::Light fill;
    fill.name = "Fill";
    fill.xf.position = Vec3{0, -10, 0};
    scene.lights.push_back(fill);
    host::Light sun;
    sun.name = "Sun";
    sun.type = LWLIGHT_DISTANT;
    sun.xf.rotation = Vec3{0, 90, 0};  // shining straight down
    scene.lights.push_back(sun);
    scene.ambientColor = Vec3{0.2, 0.4, 0.6};
    scene.ambientIntensity = 1.0;

    lookupHostServices(host::hostGlobal);
    rays = &log;
    desc.itemID = nullptr;
    data = prepareGradientTime(nullptr, &desc, 1, 0.0, 0);
    ASSERT_NE(data, nullptr);

    mp.wPos[0] = 2;
    mp.wPos[1] = 3;
    mp.wPos[2] = 4;
    mp.wNorm[1] = 1;
    mp.ray[1] = -1;
    mp.illuminate = testIlluminate;
    mp.rayCast = countingCast;
  }
  void TearDown() override {
    releaseGradientTime(&desc, 1, data);
    rays = nullptr;
  }

  double input(int number, LWItemID picked = nullptr) {
    desc.itemID = picked;
    return evaluateGradientInput(&desc, number, &mp, data);
  }

  host::Host host;
  RayLog log;
  LWTxtrParamDesc desc{};
  LWGradientTimeData data = nullptr;
  LWMicropol mp{};
};

TEST_F(GradientInputsTest, NumbersOutsideTheTableGiveOne) {
  EXPECT_EQ(input(0), 1.0);
  EXPECT_EQ(input(37), 1.0);
}

TEST_F(GradientInputsTest, PerTimeRecordNeedsADescriptorAndOwnsItsSnapshot) {
  EXPECT_EQ(prepareGradientTime(nullptr, nullptr, 5, 1.0, 30), nullptr);
  releaseGradientTime(nullptr, 5, nullptr);  // harmless
  auto *record = static_cast<GradientTimeData *>(data);
  EXPECT_EQ(record->time, 0.0);
  ASSERT_NE(record->items, nullptr);
  double position[3] = {-1, -1, -1};
  lookupItemParam(record->items, host::lightId(0), LWIP_W_POSITION, position);
  EXPECT_EQ(position[1], 10.0);
}

TEST_F(GradientInputsTest, SlopeAndAxesAgainstTheNormal) {
  struct Case {
    Vec3 normal;
    LWItemID object;
    int input;
    double expected;
  };
  const LWItemID box = host::objectId(0);
  const Case cases[] = {
      {{0, 1, 0}, nullptr, 2, 0.0},        // Slope facing along world up
      {{0, -1, 0}, nullptr, 2, 2.0},       // and against it
      {{0, 1, 0}, box, 2, 1.0},            // against the pitched box's up axis (+Z)
      {{0, 1, 0}, nullptr, 16, -kHalfPi},  // World Y Axis
      {{0, 1, 0}, nullptr, 15, 0.0},       // World X Axis
      {{0, 1, 0}, nullptr, 13, -kHalfPi},  // Object Y Axis without an object: world Y
      {{0, 0, -1}, box, 13, kHalfPi},      // Object Y Axis of the box (+Z) facing -Z
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    cases[i].normal.store(mp.wNorm);
    mp.objID = cases[i].object;
    EXPECT_NEAR(input(cases[i].input), cases[i].expected, 1e-12) << "case " << i;
  }
}

TEST_F(GradientInputsTest, IncidenceAndPickedLights) {
  mp.cosine = 1.0;
  EXPECT_EQ(input(3), kHalfPi);
  mp.cosine = 0.0;
  EXPECT_EQ(input(3), 0.0);

  const LWItemID key = host::lightId(0), fill = host::lightId(1), sun = host::lightId(2);
  mp.wPos[0] = mp.wPos[2] = 0;  // straight below Key
  EXPECT_NEAR(input(4, key), kHalfPi, 1e-12);
  EXPECT_EQ(input(4, fill), 0.0);  // behind the surface
  EXPECT_EQ(input(4), 0.0);        // nothing picked
  EXPECT_NEAR(input(4, sun), kHalfPi, 1e-12);
  // Light Specular Incidence: H = normalise(L - v) equals n here, so the cosine is 1.
  EXPECT_NEAR(input(21, key), 1.0, 1e-12);
  // Light Phong Incidence: the view ray reflected straight back up meets the light.
  EXPECT_NEAR(input(22, key), 1.0, 1e-12);
  EXPECT_EQ(input(22, fill), 0.0);
}

TEST_F(GradientInputsTest, DistanceInputs) {
  struct Case {
    int input;
    LWItemID picked;
    double expected;
  };
  const LWItemID box = host::objectId(0);  // at (2, 0, 0); the point is (2, 3, 4)
  const Case cases[] = {
      {5, nullptr, 7.5},              // Distance to Camera is the record's ray length
      {6, nullptr, std::sqrt(29.0)},  // to the world origin
      {6, box, 5.0},
      {7, box, 0.0},
      {8, box, 3.0},
      {9, box, 4.0},
      {18, box, 3.0},
      {19, box, 5.0},
      {20, box, 4.0},
      {18, nullptr, std::sqrt(13.0)},
  };
  mp.rayLength = 7.5;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(input(cases[i].input, cases[i].picked), cases[i].expected, 1e-12) << "case " << i;
}

TEST_F(GradientInputsTest, LightLoopsHonourFlagsAndExclusion) {
  // Key and Fill shine along -n with mean colour 1; Sun too. No clamping of the sum.
  EXPECT_NEAR(input(24), 3.0, 1e-12);
  host.scene().lights[1].flags = LWLFL_NO_DIFFUSE;
  EXPECT_NEAR(input(24), 2.0, 1e-12);
  EXPECT_NEAR(input(25), 3.0, 1e-12);  // the specular loop ignores the diffuse flag
  host.scene().lights[1].flags = 0;
  mp.objID = host::objectId(0);  // the box excludes Fill
  EXPECT_NEAR(input(24), 2.0, 1e-12);
  log.lightDirection = Vec3{0, 1, 0};  // every light now behind the surface
  EXPECT_EQ(input(24), 0.0);
  mp.illuminate = nullptr;
  EXPECT_EQ(input(26), 0.0);
}

TEST_F(GradientInputsTest, AmbientNeedsASceneObject) {
  EXPECT_EQ(input(23), 0.0);
  mp.objID = host::objectId(0);
  EXPECT_NEAR(input(23), 0.4, 1e-12);  // radiosity answers 0: the scene's ambient colour
  log.radiosity = 1;
  EXPECT_NEAR(input(23), 0.25, 1e-12);
}

TEST_F(GradientInputsTest, SurfaceThicknessFromTheRayCast) {
  EXPECT_EQ(input(11), 0.0);  // the cast finds nothing
  log.castResult = 0.75;
  EXPECT_EQ(input(11), 0.75);
  mp.rayCast = nullptr;
  EXPECT_EQ(input(11), 0.0);
}

TEST_F(GradientInputsTest, WeightMapInterpolatesTheSlotsThatHaveValues) {
  void *wet = host::weightMapHandle(host, 1, "Wet");
  ASSERT_NE(wet, nullptr);
  const LWItemID map = static_cast<LWItemID>(wet);
  mp.objID = host::objectId(1);
  for (int i = 0; i < 4; ++i) mp.verts[i] = reinterpret_cast<LWPntID>(uintptr_t(i + 1));
  mp.weights[0] = 0.5f;
  mp.weights[1] = 0.25f;
  mp.weights[2] = 1.0f;  // vertex 2 has no value
  mp.weights[3] = 0.125f;
  EXPECT_NEAR(input(10, map), 0.5 * 0.5 + 1.0 * 0.25 + 2.0 * 0.125, 1e-7);
  mp.verts[3] = nullptr;
  EXPECT_NEAR(input(10, map), 0.5 * 0.5 + 1.0 * 0.25, 1e-7);
  EXPECT_EQ(input(10), 0.0);     // no map picked
  mp.objID = host::objectId(0);  // not a mesh
  EXPECT_EQ(input(10, map), 0.0);
}

TEST_F(GradientInputsTest, OcclusionLevelsCastTheirRaysOnlyForSceneObjects) {
  const int rays[5] = {27, 108, 192, 300, 432};
  for (int level = 0; level < 5; ++level) {
    log.casts = 0;
    mp.objID = nullptr;
    EXPECT_EQ(input(27 + level), 0.0);
    EXPECT_EQ(log.casts, 0) << "level " << level;
    mp.objID = host::objectId(0);
    EXPECT_EQ(input(27 + level), 0.0);  // nothing is hit
    EXPECT_EQ(log.casts, rays[level]) << "level " << level;
  }
  // Half occlusion of a downward normal counts every direction without casting.
  mp.wNorm[1] = -1;
  log.casts = 0;
  EXPECT_EQ(input(32), 1.0);
  EXPECT_EQ(log.casts, 0);
}

}  // namespace
}  // namespace horizel
