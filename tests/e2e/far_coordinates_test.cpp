// The plane is unbounded, so its rays reach far: scenes seen from far away render to the
// end with finite pixels, whatever Embree's own range is.
#include <gtest/gtest.h>

#include <cmath>

#include "render_support.h"

namespace horizel::test {
namespace {

TEST(FarCoordinates, CamerasFarAwayRenderFinitePictures) {
  struct Case {
    const char *what;
    nlohmann::json camera;
  };
  const Case cases[] = {
      {"camera at 1e20 looking down", {{"position", {0, 1e20, -9}}, {"rotation", {0, 90, 0}}}},
      // Level at altitude 1e17: reflection rays leave the plane even farther out.
      {"camera at altitude 1e17 looking level", {{"position", {0, 1e17, -9}}}},
      {"camera 1e25 sideways", {{"position", {1e25, 2, 0}}, {"target", {0, 0, 0}}}},
  };
  for (const Case &c : cases) {
    nlohmann::json scene = {
        {"render", {{"width", 24}, {"height", 14}, {"samples", 1}}},
        {"camera", c.camera},
        {"lights", {{{"type", "distant"}, {"rotation", {30, 40, 0}}, {"shadow", "raytrace"}}}},
        {"objects",
         {{{"shape", "sphere"}, {"position", {0, 0.5, 0}}, {"radius", 0.5}},
          {{"shape", "box"}, {"position", {2, 0.5, 0}}, {"size", 1e9}}}},
        {"volumetrics",
         {{{"server", "Vethra_Horizel"},
           {"settings", {{"Kr", 0.5}, {"refl_blur", 0.1}, {"refl_blur_sample", 2}}}}}}};
    host::Picture picture = renderScene(scene);
    size_t bad = 0;
    for (float v : picture.pixels) bad += std::isfinite(v) ? 0 : 1;
    EXPECT_EQ(bad, 0u) << c.what;
  }
}

}  // namespace
}  // namespace horizel::test
