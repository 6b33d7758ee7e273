/*
 * Checks the scene and fog records, which hold plain fields that modules read directly. Those
 * fields are copies: a change to the scene reaches them when the matching sync function runs, and
 * the record's address stays the same. Fog distances, amounts and colour are instead functions of
 * time.
 */
#include "host/services/info/scene_info_service.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/core/service_registry.h"
#include "host/host.h"
#include "host/services/info/fog_info_service.h"
#include "lwsceneinfo.h"

namespace horizel::host {
namespace {

TEST(SceneInfo, RecordFollowsSceneAtEachSync) {
  Host host;
  Scene &scene = host.scene();
  scene.filename = "/scenes/courtyard.json";
  scene.render.width = 640;
  scene.render.height = 360;
  scene.render.samples = 9;
  scene.render.rayDepth = 5;
  scene.render.reflection = false;
  scene.render.time = 2.0;
  scene.render.fps = 24;
  // The settings made above are already in the record, although the test has not called
  // syncSceneRecords yet.
  auto *info = static_cast<LWSceneInfo *>(hostGlobal(LWSCENEINFO_GLOBAL, GFUSE_TRANSIENT));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->renderOpts, LWROPT_SHADOWTRACE | LWROPT_REFRACTTRACE);
  EXPECT_EQ(info->maxSamplesPerPixel, 9);
  EXPECT_EQ(info->minSamplesPerPixel, 9);
  EXPECT_EQ(info->frameWidth, 640);
  EXPECT_EQ(info->frameHeight, 360);
  EXPECT_EQ(info->rayDepth, 5);
  // 2 seconds at 24 frames per second.
  EXPECT_EQ(info->frameStart, 48);
  EXPECT_EQ(info->framesPerSecond, 24.0);
  EXPECT_STREQ(info->filename, "/scenes/courtyard.json");
  // The name is the file name without its folder and extension. When the file name is empty, as
  // later in this test, filename turns null but name must still be a valid pointer.
  EXPECT_STREQ(info->name, "courtyard");

  // A module keeps the record's address: it stays fixed until the host syncs, then changes
  // in place.
  scene.render.shadows = false;
  scene.render.samples = 1;
  scene.filename.clear();
  EXPECT_EQ(info->maxSamplesPerPixel, 9);
  syncSceneRecords(host);
  EXPECT_EQ(hostGlobal(LWSCENEINFO_GLOBAL, GFUSE_TRANSIENT), info);
  EXPECT_EQ(info->renderOpts, LWROPT_REFRACTTRACE);
  EXPECT_EQ(info->maxSamplesPerPixel, 1);
  EXPECT_EQ(info->filename, nullptr);
  ASSERT_NE(info->name, nullptr);
}

// The frame is time × fps rounded; a product beyond the frame numbers (a scene's time that
// is refused only after the volumetrics are set up) reads as frame 0, never as a wrapped or
// arbitrary number.
TEST(SceneInfo, FrameBeyondTheFrameNumbersReadsAsZero) {
  Host host;
  RenderSettings &render = host.scene().render;
  // The first two rows are the largest and smallest int and must survive; the next two lie one
  // beyond and give 0. The smallest is spelled as a subtraction because 2147483648 does not fit an
  // int literal.
  const struct {
    double time, fps;
    int frame;
  } cases[] = {
      {2147483647, 1, 2147483647},
      {-2147483648.0, 1, -2147483647 - 1},
      {2147483648.0, 1, 0},
      {-2147483649.0, 1, 0},
      {1e300, 24, 0},
      {-1e300, 24, 0},
      {3.4e38, 10, 0},
      {NAN, 24, 0},
  };
  for (const auto &c : cases) {
    render.time = c.time;
    render.fps = c.fps;
    // The loop changes the same host's settings, so the record has to be synced before its frames
    // are read.
    syncSceneRecords(host);
    auto *info = static_cast<LWSceneInfo *>(hostGlobal(LWSCENEINFO_GLOBAL, GFUSE_TRANSIENT));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->frameStart, c.frame) << c.time << " s at " << c.fps;
    EXPECT_EQ(info->frameEnd, c.frame) << c.time << " s at " << c.fps;
  }
}

TEST(FogInfo, TypeSyncedAndKeyedValues) {
  Host host;
  Fog &fog = host.scene().fog;
  fog.type = LWFOG_NONLINEAR1;
  fog.minDistance = 2.0;
  fog.maxDistance.addKey(0.0, 50.0);
  fog.maxDistance.addKey(2.0, 150.0);
  fog.minAmount = 0.1;
  fog.maxAmount = 0.9;
  fog.color.addKey(0.0, Vec3{0, 0, 0});
  fog.color.addKey(1.0, Vec3{1, 0.5, 0.25});
  auto *info = static_cast<LWFogInfo *>(hostGlobal(LWFOGINFO_GLOBAL, GFUSE_TRANSIENT));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->type, LWFOG_NONLINEAR1);
  EXPECT_EQ(info->minDist(0.0), 2.0);
  // A quarter of the way from 50 at time 0 to 150 at time 2: 50 + 0.25 * 100 = 75.
  EXPECT_DOUBLE_EQ(info->maxDist(0.5), 75.0);
  EXPECT_EQ(info->minAmt(3.0), 0.1);
  EXPECT_EQ(info->maxAmt(3.0), 0.9);
  LWDVector c;
  info->color(0.5, c);
  EXPECT_DOUBLE_EQ(c[0], 0.5);
  EXPECT_DOUBLE_EQ(c[1], 0.25);
  EXPECT_DOUBLE_EQ(c[2], 0.125);

  fog.type = LWFOG_NONE;
  // The type is a stored field, so it keeps its old value until syncFogInfo copies the new one.
  EXPECT_EQ(info->type, LWFOG_NONLINEAR1);
  syncFogInfo(host);
  EXPECT_EQ(info->type, LWFOG_NONE);
}

}  // namespace
}  // namespace horizel::host
