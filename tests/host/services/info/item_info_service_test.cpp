/*
 * Exercises the item info record that plugins use to walk a scene's items and read their placement
 * at a given time. The fixture fills the host's scene first, then fetches the record through
 * hostGlobal; its functions take item ids and no host, so they depend on the current one. Walks go
 * through first and next, while param writes one vector per parameter code. Further tests check
 * the axes that frameOf builds, and what the record answers once its host is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/core/service_registry.h"
#include "host/host.h"
#include "lwiteminfo.h"

namespace horizel::host {
namespace {

// Absorbs the rounding of sines and cosines; the cosine of 90 degrees, for instance, does not come
// out as an exact zero.
constexpr double kEps = 1e-12;

void expectNear(const LWDVector got, Vec3 want, const std::string &what) {
  EXPECT_NEAR(got[0], want.x, kEps) << what;
  EXPECT_NEAR(got[1], want.y, kEps) << what;
  EXPECT_NEAR(got[2], want.z, kEps) << what;
}

// Two objects, two lights, the camera, and bones of both objects in mixed order.
class ItemInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene &scene = host.scene();
    Object ground;
    ground.name = "Ground";
    // Keyed motion: linear between the keys at 0 and 1.
    ground.xf.position.addKey(0.0, Vec3{0, 0, 0});
    ground.xf.position.addKey(1.0, Vec3{2, 4, 6});
    ground.xf.rotation.addKey(0.0, Vec3{0, 0, 0});
    ground.xf.rotation.addKey(1.0, Vec3{90, 0, 0});
    ground.xf.scale = Vec3{2, 3, 4};
    Object arm;
    arm.name = "Arm";
    arm.xf.position = Vec3{10, 0, 0};
    arm.xf.rotation = Vec3{90, 0, 0};
    arm.xf.scale = Vec3{2, 1, 1};
    scene.objects = {ground, arm};
    Light key, fill;
    key.name = "Key";
    fill.name = "Fill";
    scene.lights = {key, fill};
    scene.camera.name = "Main camera";
    // The bones of object 1 sit at indices 0 and 2 with a bone of object 0 between them, so a walk
    // over one object's bones must skip entries instead of stopping at the first foreign one.
    Bone upper, root, lower;
    upper.name = "Upper";
    upper.object = 1;
    upper.xf.position = Vec3{1, 0, 0};
    root.name = "Root";
    root.object = 0;
    lower.name = "Lower";
    lower.object = 1;
    lower.xf.position = Vec3{0, 1, 0};
    lower.xf.rotation = Vec3{0, 90, 0};
    scene.bones = {upper, root, lower};
    info = static_cast<LWItemInfo *>(hostGlobal(LWITEMINFO_GLOBAL, GFUSE_TRANSIENT));
    ASSERT_NE(info, nullptr);
  }

  // Collects names in walking order. The cap of 100 ends the loop with a failed comparison, not a
  // hang, should next ever lead back to an earlier item.
  std::vector<std::string> walk(LWItemType type, LWItemID parent = nullptr) {
    std::vector<std::string> names;
    for (LWItemID id = info->first(type, parent); id && names.size() < 100; id = info->next(id))
      names.push_back(info->name(id));
    return names;
  }

  Host host;
  LWItemInfo *info = nullptr;
};

TEST_F(ItemInfoTest, WalksEveryKind) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(walk(LWI_OBJECT), (Names{"Ground", "Arm"}));
  EXPECT_EQ(walk(LWI_LIGHT), (Names{"Key", "Fill"}));
  EXPECT_EQ(walk(LWI_CAMERA), (Names{"Main camera"}));
  EXPECT_EQ(walk(LWI_BONE, objectId(1)), (Names{"Upper", "Lower"}));
  EXPECT_EQ(walk(LWI_BONE, objectId(0)), (Names{"Root"}));
  // Object 1 is passed as the parent for every kind because the bone walk needs one.
  for (LWItemType type : {LWI_OBJECT, LWI_LIGHT, LWI_CAMERA, LWI_BONE})
    for (LWItemID id = info->first(type, objectId(1)); id; id = info->next(id))
      EXPECT_EQ(info->type(id), type) << info->name(id);
  EXPECT_EQ(info->parent(boneId(2)), objectId(1));
  EXPECT_EQ(info->parent(objectId(0)), nullptr);
  EXPECT_EQ(info->parent(lightId(0)), nullptr);
}

TEST_F(ItemInfoTest, EmptyKindsAndBadArguments) {
  host.scene().lights.clear();
  EXPECT_EQ(info->first(LWI_LIGHT, nullptr), nullptr);
  // Bones need an object for a parent.
  EXPECT_EQ(info->first(LWI_BONE, nullptr), nullptr);
  EXPECT_EQ(info->first(LWI_BONE, cameraId(0)), nullptr);
  EXPECT_EQ(info->first(LWI_BONE, objectId(7)), nullptr);
  EXPECT_EQ(info->first(42, nullptr), nullptr);

  // Ids that name nothing in this scene. The object, bone and camera ids are one past the last
  // valid index, and light 0 has become unknown because the lights were cleared above.
  const LWItemID unknown[] = {nullptr,
                              objectId(2),
                              lightId(0),
                              boneId(3),
                              cameraId(1),
                              LWITEM_RADIOSITY,
                              LWITEM_CAUSTICS,
                              reinterpret_cast<LWItemID>(uintptr_t{0x10000000}),
                              reinterpret_cast<LWItemID>(uintptr_t{0x7000000f})};
  for (size_t i = 0; i < std::size(unknown); ++i) {
    LWItemID id = unknown[i];
    EXPECT_EQ(info->type(id), -1) << "case " << i;
    EXPECT_EQ(info->name(id), nullptr) << "case " << i;
    EXPECT_EQ(info->next(id), nullptr) << "case " << i;
    EXPECT_EQ(info->parent(id), nullptr) << "case " << i;
    // The starting values act as a marker: param must leave the output untouched when it does not
    // know the item, so a caller's own default survives. The loop over unknown codes below relies
    // on the same rule.
    LWDVector v = {7, 8, 9};
    info->param(id, LWIP_W_POSITION, 0.0, v);
    expectNear(v, Vec3{7, 8, 9}, "unknown item, case " + std::to_string(i));
  }
  for (LWItemParam code : {0, 13, -1}) {
    LWDVector v = {7, 8, 9};
    info->param(objectId(0), code, 0.0, v);
    expectNear(v, Vec3{7, 8, 9}, "code " + std::to_string(code));
  }
  info->param(objectId(0), LWIP_POSITION, 0.0, nullptr);  // no output: nothing happens
}

TEST_F(ItemInfoTest, AllTwelveParametersOfKeyedObject) {
  // At t = 0.5: position halfway, heading 45 degrees, constant scale.
  const double t = 0.5, s = std::sqrt(0.5), h = kPi / 4;
  const Vec3 right{s, 0, -s}, up{0, 1, 0}, forward{s, 0, s};
  struct Case {
    LWItemParam code;
    Vec3 want;
  };
  // An object without a parent has equal local and world values. Rotation is set in degrees but
  // reported in radians: halfway from 0 to 90 is 45 degrees, or pi / 4. The scale does not
  // lengthen the axes, which stay unit vectors.
  const Case cases[] = {
      {LWIP_POSITION, {1, 2, 3}},
      {LWIP_RIGHT, right},
      {LWIP_UP, up},
      {LWIP_FORWARD, forward},
      {LWIP_ROTATION, {h, 0, 0}},
      {LWIP_SCALING, {2, 3, 4}},
      {LWIP_PIVOT, {0, 0, 0}},
      {LWIP_W_POSITION, {1, 2, 3}},
      {LWIP_W_RIGHT, right},
      {LWIP_W_UP, up},
      {LWIP_W_FORWARD, forward},
      {LWIP_PIVOT_ROT, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    LWDVector v = {-7, -7, -7};
    info->param(objectId(0), c.code, t, v);
    expectNear(v, c.want, "code " + std::to_string(c.code));
  }
  // Before the first key and after the last the motion holds.
  LWDVector v;
  info->param(objectId(0), LWIP_W_POSITION, -3.0, v);
  expectNear(v, Vec3{0, 0, 0}, "before the first key");
  info->param(objectId(0), LWIP_W_POSITION, 5.0, v);
  expectNear(v, Vec3{2, 4, 6}, "after the last key");
}

TEST_F(ItemInfoTest, BoneComposesWithItsObject) {
  // Arm: at (10, 0, 0), heading 90 (right -Z, up +Y, forward +X), scale (2, 1, 1).
  struct Case {
    LWItemID bone;
    LWItemParam code;
    Vec3 want;
  };
  // A bone's offset is scaled by its object, then turned, then moved. For bone 0, (1, 0, 0)
  // becomes (2, 0, 0), turns to (0, 0, -2) and lands at (10, 0, -2). Directions are turned but not
  // scaled, so its world right axis keeps length 1 despite the factor of 2.
  const Case cases[] = {
      {boneId(0), LWIP_POSITION, {1, 0, 0}},
      {boneId(0), LWIP_W_POSITION, {10, 0, -2}},  // local x scaled by 2 along the arm's right
      {boneId(0), LWIP_FORWARD, {0, 0, 1}},
      {boneId(0), LWIP_W_FORWARD, {1, 0, 0}},
      {boneId(0), LWIP_W_RIGHT, {0, 0, -1}},
      // Lower: at local (0, 1, 0), pitch 90: forward points down, up along local +Z.
      {boneId(2), LWIP_W_POSITION, {10, 1, 0}},
      {boneId(2), LWIP_ROTATION, {0, kPi / 2, 0}},
      {boneId(2), LWIP_FORWARD, {0, -1, 0}},
      {boneId(2), LWIP_W_FORWARD, {0, -1, 0}},
      {boneId(2), LWIP_UP, {0, 0, 1}},
      {boneId(2), LWIP_W_UP, {1, 0, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    LWDVector v;
    info->param(cases[i].bone, cases[i].code, 0.0, v);
    expectNear(v, cases[i].want, "case " + std::to_string(i));
  }
}

TEST(ItemFrame, HeadingPitchBank) {
  const double s = std::sqrt(0.5);
  struct Case {
    Vec3 hpb;
    Vec3 right, up, forward;
  };
  // Angles are in degrees, and a positive pitch tips forward down. The last case fixes the order,
  // bank before heading: a bank of 45 gives right (s, -s, 0), and the half turn then flips x and
  // z, giving (-s, -s, 0).
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{90, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, 90}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -45, 0}, {1, 0, 0}, {0, s, -s}, {0, s, s}},
      {{180, 0, 45}, {-s, -s, 0}, {-s, s, 0}, {0, 0, -1}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ItemTransform xf;
    xf.position = Vec3{1, 2, 3};
    xf.rotation = cases[i].hpb;
    ItemFrame f = frameOf(xf, 0.0);
    const std::string what = "case " + std::to_string(i);
    auto near = [&](Vec3 got, Vec3 want, const char *axis) {
      EXPECT_NEAR(got.x, want.x, kEps) << what << " " << axis;
      EXPECT_NEAR(got.y, want.y, kEps) << what << " " << axis;
      EXPECT_NEAR(got.z, want.z, kEps) << what << " " << axis;
    };
    near(f.right, cases[i].right, "right");
    near(f.up, cases[i].up, "up");
    near(f.forward, cases[i].forward, "forward");
    near(f.position, Vec3{1, 2, 3}, "position");
  }
}

TEST(ItemInfo, NoCurrentHost) {
  LWItemInfo *info;
  {
    // The inner scope destroys the host while the record's address is kept. Its functions must
    // remain callable and answer as for an unknown item.
    Host host;
    info = static_cast<LWItemInfo *>(hostGlobal(LWITEMINFO_GLOBAL, GFUSE_TRANSIENT));
    ASSERT_NE(info, nullptr);
  }
  ASSERT_EQ(Host::current(), nullptr);
  EXPECT_EQ(info->first(LWI_CAMERA, nullptr), nullptr);
  EXPECT_EQ(info->type(cameraId(0)), -1);
  EXPECT_EQ(info->name(cameraId(0)), nullptr);
}

}  // namespace
}  // namespace horizel::host
