// The renderer's per-ray path: once a render pass has traced its deepest rays, a frame
// allocates the same whatever the number of rays it traces; and shadow rays through the
// plane do not multiply with the trace depth; and a render stops while its cancel flag is
// up, then renders whole again once it is down.
#include "host/render/renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "allocation_counter.h"
#include "host/render/render_session.h"

namespace horizel::host {
namespace {

TEST(Renderer, FramesAllocateTheSameWhateverTheirNumberOfRays) {
  // Reflection, refraction, blur, textures, fog and soft shadows between them.
  for (const char *name : {"default", "glass", "reference", "projector"}) {
    const std::string file = std::string(HORIZEL_SOURCE_DIR) + "/examples/" + name + ".json";
    RenderSession session(SceneSource::fromFile(file), HORIZEL_MODULE_PATH);
    RenderSettings &settings = session.scene().render;
    settings.threads = 1;  // the counter sees the calling thread
    settings.samples = 1;
    auto allocationsAt = [&](int width, int height) {
      settings.width = width;
      settings.height = height;
      test::AllocationCounter counter;
      session.render(0, settings.time);
      return counter.count();
    };
    // The pass starts, the deepest nesting is seen, every per-frame buffer has been used.
    allocationsAt(96, 54);
    allocationsAt(24, 14);
    const long small = allocationsAt(24, 14);
    const long large = allocationsAt(96, 54);
    EXPECT_EQ(small, large) << name << ": 16 times the rays took more allocations";
  }
}

// The flag raised before the render: no pixel is traced; raised by another thread during it:
// the render returns unfinished; lowered: the next render is the same as one never cancelled.
TEST(Renderer, StopsWhileTheCancelFlagIsUpAndRendersWholeOnceItIsDown) {
  // No blur: the picture does not depend on which thread traces what.
  const std::string scene = R"({"render": {"width": 96, "height": 54},
    "camera": {"position": [0, 2, -6], "target": [0, 0.5, 0]},
    "lights": [{"name": "Key", "position": [3, 6, -4]}],
    "objects": [{"shape": "sphere", "position": [0, 1, 0], "radius": 0.8}],
    "volumetrics": [{"server": "Vethra_Horizel", "settings": {"Kr": 0.3}}]})";
  RenderSession session(SceneSource::fromText(scene, "<cancel>", "."), HORIZEL_MODULE_PATH);
  RenderSettings &settings = session.scene().render;
  settings.width = 96;
  settings.height = 54;
  settings.threads = 2;
  settings.samples = 1;
  const Picture whole = session.render();
  ASSERT_FALSE(session.lastStats().cancelled);

  std::atomic<bool> cancel{true};
  session.setCancel(&cancel);
  session.render();
  EXPECT_TRUE(session.lastStats().cancelled);
  EXPECT_EQ(session.lastStats().rays, 0u) << "pixels were traced with the flag up";

  // Raised from another thread once the render is under way: a render many times as long.
  settings.samples = 64;
  cancel = false;
  std::thread raise([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel = true;
  });
  session.render();
  raise.join();
  EXPECT_TRUE(session.lastStats().cancelled);

  settings.samples = 1;
  cancel = false;
  const Picture again = session.render();
  EXPECT_FALSE(session.lastStats().cancelled);
  ASSERT_EQ(again.pixels.size(), whole.pixels.size());
  EXPECT_EQ(std::memcmp(again.pixels.data(), whole.pixels.data(), whole.pixels.size() * 4), 0)
      << "a render after a cancelled one differs from the first";
}

// A shadow ray only needs the plane's opacity. The plane still traces its blurred reflection
// for it, but those rays answer "nothing" at once: were they traced, they would meet the
// sphere, whose lighting sends shadow rays through the plane again, each setting off more
// reflection rays, some twenty times more a level of depth. The scenes: lights under and
// over the plane, a transparent sphere over it, a blurred reflective plane (also transparent
// and refracting, or lit by a soft light). Their ray trees end within three levels, so that
// deeper limits trace (about) no more rays; the rays counted are what every render counts.
TEST(Renderer, ShadowRaysThroughThePlaneDoNotMultiplyWithTheTraceDepth) {
  const std::string lights[] = {
      R"({"name": "Below", "type": "point", "position": [0, -10, 0]})",
      R"({"name": "Below", "type": "area", "position": [0, -10, 0], "size": 2, "samples": 4})"};
  const std::string planes[] = {
      R"({"Kr": 0.2, "refl_blur": 0.05})",
      R"({"Kr": 0.3, "refl_blur": 0.1, "Kt": 0.5, "eta": 1.3, "tran_blur": 0.05})"};
  for (const std::string &below : lights)
    for (const std::string &plane : planes) {
      const std::string scene = R"({"render": {"width": 32, "height": 18, "threads": 1},
        "camera": {"position": [0, 2, -6], "target": [0, 0.5, 0]},
        "lights": [)" + below + R"(, {"name": "Above", "position": [3, 6, -4]}],
        "objects": [{"shape": "sphere", "position": [0, 1, 0], "radius": 0.8,
                     "surface": {"transparency": 0.3}}],
        "volumetrics": [{"settings": )" +
                                plane + "}]}";
      RenderSession session(SceneSource::fromText(scene, "test scene", "."), HORIZEL_MODULE_PATH);
      auto raysAt = [&](int depth) {
        session.scene().render.rayDepth = depth;
        // Pixels where the plane is seen through the sphere: every path of the report.
        session.render(0, 0, {}, PixelRect{15, 8, 17, 10});
        return session.lastStats().counts;
      };
      const RayCounts at3 = raysAt(3);
      ASSERT_GT(at3[RayKind::Module], 0u) << "the plane traces no reflection: " << below << plane;
      ASSERT_GT(at3[RayKind::Shadow], 0u);
      // Deeper limits: before, depth 5 traced 230 times the shadow rays of depth 3, and depth
      // 8 did not end.
      for (int depth : {5, 8}) {
        const RayCounts deeper = raysAt(depth);
        ASSERT_LE(deeper[RayKind::Shadow], at3[RayKind::Shadow] * 5 / 4)
            << "depth " << depth << ": " << below << plane;
        ASSERT_LE(deeper.rays(), at3.rays() * 5 / 4) << "depth " << depth << ": " << below << plane;
        ASSERT_LE(deeper.evaluations, at3.evaluations * 5 / 4)
            << "depth " << depth << ": " << below << plane;
      }
    }
}

}  // namespace
}  // namespace horizel::host
