#include "host/render/backdrop_plate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace horizel::host {
namespace {

// A picture of one channel's values (red = green = blue), row by row.
Picture grey(int w, int h, const std::vector<float> &values) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = values[size_t(y * w + x)];
      p.set(x, y, {v, v, v});
    }
  return p;
}

TEST(BackdropPlate, FitsThePictureToTheFrame) {
  struct Case {
    const char *what;
    Picture plate;
    int width, height;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"the frame's size: unchanged",
       grey(3, 2, {0.1f, 0.7f, 0.3f, 0.9f, 0.2f, 0.5f}),
       3,
       2,
       {0.1f, 0.7f, 0.3f, 0.9f, 0.2f, 0.5f}},
      // Pixel centres of the frame at plate positions -0.25, 0.25, 0.75, 1.25.
      {"twice as wide: interpolated, edges held", grey(2, 1, {0, 1}), 4, 1, {0, 0.25f, 0.75f, 1}},
      // Each frame pixel spans two plate pixels; the tent reaches two plate pixels from its
      // centre, weighting them 1/4, 3/4, 3/4, 1/4 (edges held).
      {"half as wide: filtered", grey(4, 1, {0, 1, 0, 1}), 2, 1, {0.375f, 0.625f}},
      {"one pixel: the mean", grey(2, 2, {0, 1, 1, 0}), 1, 1, {0.5f}},
      {"stretched, not cropped", grey(1, 1, {0.4f}), 3, 2, {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(std::string("case ") + std::to_string(i) + ": " + c.what);
    const Picture fitted = fitPlateToFrame(c.plate, c.width, c.height);
    ASSERT_EQ(fitted.width, c.width);
    ASSERT_EQ(fitted.height, c.height);
    EXPECT_FALSE(fitted.hasAlpha());
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const Vec3 v = fitted.at(x, y);
        EXPECT_NEAR(v.x, c.expected[size_t(y * c.width + x)], 1e-6) << x << ", " << y;
        EXPECT_EQ(v.x, v.z) << x << ", " << y;
      }
  }
}

TEST(BackdropPlate, SameSizeIsBitForBit) {
  Picture plate(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      plate.set(x, y, {0.1 * x + 0.013, 0.3 * y + 0.007, 1.0 / (x + y + 3)});
  EXPECT_EQ(fitPlateToFrame(plate, 5, 3).pixels, plate.pixels);
}

}  // namespace
}  // namespace horizel::host
