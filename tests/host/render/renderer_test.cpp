// The renderer's per-ray path: once a render pass has traced its deepest rays, a frame
// allocates the same whatever the number of rays it traces.
#include "host/render/renderer.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace horizel::host
