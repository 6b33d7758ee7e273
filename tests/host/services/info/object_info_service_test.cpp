/*
 * Tests reading of object data: mesh access, per-point weights and light exclusion. Weight maps
 * are reached in steps: weightMapHandle turns a name into a handle, meshInfo opens a mesh,
 * pntVSelect picks the map on that mesh, and pntVGet reads one point. The selection belongs to the
 * opened mesh and lasts until the next select. Whoever opens a mesh ends it with its destroy
 * function.
 */
#include "host/services/info/object_info_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/core/service_registry.h"
#include "host/host.h"
#include "lwobjectinfo.h"

namespace horizel::host {
namespace {

// Point ids are the vertex index plus one, because index 0 would otherwise be a null pointer,
// which means no point.
LWPntID pointId(size_t vertex) {
  return reinterpret_cast<LWPntID>(uintptr_t{vertex + 1});
}

// A four-vertex mesh with a weight map missing one value and a map shorter than the mesh,
// a second mesh with a map of the same name, and a sphere.
class ObjectInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // NaN in a weight map marks a vertex that has no value, which differs from a weight of zero.
    const float none = std::numeric_limits<float>::quiet_NaN();
    Scene &scene = host.scene();
    Object ground;
    ground.name = "Ground";
    ground.shape = Shape::Mesh;
    ground.meshFile = "ground.obj";
    ground.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    ground.mesh.triangles = {0, 1, 2, 0, 2, 3};
    ground.mesh.weightMaps["wet"] = {0.5f, none, 1.0f, 0.25f};
    ground.mesh.weightMaps["short"] = {0.75f};
    // Exclusions are stored by name. The word radiosity stands for the LWITEM_RADIOSITY id and not
    // for a light in the scene.
    ground.excludedLights = {"Rim", "radiosity"};
    // Copying brings the maps and exclusions along, so both are replaced below to make the rock
    // differ from the ground.
    Object rock = ground;
    rock.name = "Rock";
    rock.mesh.weightMaps = {{"wet", {0.125f, 0.125f, 0.125f, 0.125f}}};
    rock.excludedLights = {};
    Object ball;
    ball.name = "Ball";
    scene.objects = {ground, rock, ball};
    Light key, rim;
    key.name = "Key";
    rim.name = "Rim";
    scene.lights = {key, rim};
    info = static_cast<LWObjectInfo *>(hostGlobal(LWOBJECTINFO_GLOBAL, GFUSE_TRANSIENT));
    ASSERT_NE(info, nullptr);
  }
  Host host;
  LWObjectInfo *info = nullptr;
};

TEST_F(ObjectInfoTest, WeightMapHandles) {
  // Asking again for the same map must give the same handle, and different maps must give
  // different ones. An unknown name, an object without a mesh and an index past the end all give
  // null.
  void *wet = weightMapHandle(host, 0, "wet");
  ASSERT_NE(wet, nullptr);
  EXPECT_EQ(weightMapHandle(host, 0, "wet"), wet);
  void *shortMap = weightMapHandle(host, 0, "short");
  EXPECT_NE(shortMap, nullptr);
  EXPECT_NE(shortMap, wet);
  EXPECT_EQ(weightMapHandle(host, 0, "dry"), nullptr);
  EXPECT_EQ(weightMapHandle(host, 2, "wet"), nullptr);  // a sphere has no maps
  EXPECT_EQ(weightMapHandle(host, 3, "wet"), nullptr);
}

TEST_F(ObjectInfoTest, ReadsWeightsPerPoint) {
  void *wet = weightMapHandle(host, 0, "wet");
  void *shortMap = weightMapHandle(host, 0, "short");
  LWMeshInfo *mesh = info->meshInfo(objectId(0), 1);
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(mesh->destroy, nullptr);
  EXPECT_EQ(mesh->numPoints(mesh), 4);
  struct Case {
    void *map;
    LWPntID point;
    bool has;
    float value;
  };
  const Case cases[] = {
      {wet, pointId(0), true, 0.5f},       {wet, pointId(1), false, 0},  // NaN: no value
      {wet, pointId(2), true, 1.0f},       {wet, pointId(3), true, 0.25f},
      {wet, pointId(4), false, 0},         {wet, nullptr, false, 0},
      {shortMap, pointId(0), true, 0.75f}, {shortMap, pointId(2), false, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    ASSERT_EQ(mesh->pntVSelect(mesh, c.map), c.map) << "case " << i;
    // The marker -1 must survive a read that finds nothing: pntVGet reports the absence through
    // its return value and leaves the output alone.
    float value = -1;
    EXPECT_EQ(mesh->pntVGet(mesh, c.point, &value) != 0, c.has) << "case " << i;
    EXPECT_EQ(value, c.has ? c.value : -1.0f) << "case " << i;
  }
  // A handle the host never gave selects nothing, and then no point has a value.
  void *bogus = reinterpret_cast<void *>(uintptr_t{0x50000099});
  // The last case left the short map selected, which has a value for point 0. The failed read
  // below therefore proves that a rejected handle clears the earlier selection.
  EXPECT_EQ(mesh->pntVSelect(mesh, bogus), nullptr);
  EXPECT_EQ(mesh->pntVSelect(mesh, nullptr), nullptr);
  float value = -1;
  EXPECT_EQ(mesh->pntVGet(mesh, pointId(0), &value), 0);
  EXPECT_EQ(value, -1.0f);
  mesh->destroy(mesh);
}

TEST_F(ObjectInfoTest, MapsAreKnownByName) {
  // A handle made on one object selects the map of that name in another object's mesh.
  void *wet = weightMapHandle(host, 0, "wet");
  void *shortMap = weightMapHandle(host, 0, "short");
  LWMeshInfo *rock = info->meshInfo(objectId(1), 0);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->pntVSelect(rock, wet), wet);
  float value = 0;
  EXPECT_EQ(rock->pntVGet(rock, pointId(1), &value), 1);
  EXPECT_EQ(value, 0.125f);
  EXPECT_EQ(rock->pntVSelect(rock, shortMap), nullptr);  // the rock has no such map
  EXPECT_EQ(rock->pntVGet(rock, pointId(0), &value), 0);
  rock->destroy(rock);
}

TEST_F(ObjectInfoTest, MeshAccessOnlyForMeshes) {
  EXPECT_EQ(info->meshInfo(objectId(2), 1), nullptr);
  EXPECT_EQ(info->meshInfo(objectId(3), 1), nullptr);
  EXPECT_EQ(info->meshInfo(lightId(0), 1), nullptr);
  EXPECT_EQ(info->numPoints(objectId(0)), 4);
  EXPECT_EQ(info->numPoints(objectId(2)), 0);
  EXPECT_STREQ(info->filename(objectId(0)), "ground.obj");
  EXPECT_EQ(info->filename(objectId(2)), nullptr);
}

TEST_F(ObjectInfoTest, ManyOpenMeshAccessesStayApart) {
  // More open at once than a thread's pool holds: each still reads its own selection.
  void *wet = weightMapHandle(host, 0, "wet");
  void *shortMap = weightMapHandle(host, 0, "short");
  std::vector<LWMeshInfo *> meshes;
  for (int i = 0; i < 20; ++i) {
    LWMeshInfo *mesh = info->meshInfo(objectId(0), 1);
    ASSERT_NE(mesh, nullptr);
    // Odd passes select the map with 0.5 at point 0 and even ones the map with 0.75. Reading
    // starts after all twenty are open, so a shared selection would show up as a wrong value.
    mesh->pntVSelect(mesh, i % 2 ? wet : shortMap);
    meshes.push_back(mesh);
  }
  for (int i = 0; i < 20; ++i) {
    float value = 0;
    EXPECT_EQ(meshes[i]->pntVGet(meshes[i], pointId(0), &value), 1) << i;
    EXPECT_EQ(value, i % 2 ? 0.5f : 0.75f) << i;
  }
  for (LWMeshInfo *mesh : meshes) mesh->destroy(mesh);
}

TEST_F(ObjectInfoTest, ExcludedLights) {
  struct Case {
    LWItemID object, light;
    int excluded;
  };
  // Light 1 is the excluded one. A light or object index past the end, or a null object, counts as
  // not excluded.
  const Case cases[] = {
      {objectId(0), lightId(0), 0},       {objectId(0), lightId(1), 1},
      {objectId(0), LWITEM_RADIOSITY, 1}, {objectId(0), LWITEM_CAUSTICS, 0},
      {objectId(1), lightId(1), 0},       {objectId(1), LWITEM_RADIOSITY, 0},
      {objectId(0), lightId(2), 0},       {objectId(5), lightId(1), 0},
      {nullptr, lightId(1), 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(info->excluded(cases[i].object, cases[i].light) != 0, cases[i].excluded != 0)
        << "case " << i;
}

}  // namespace
}  // namespace horizel::host
