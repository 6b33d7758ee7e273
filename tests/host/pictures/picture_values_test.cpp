// The values of pictures: made finite when read, counted when a picture must not change.
#include "host/pictures/picture_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace horizel::host {
namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A rendered picture's colour, coverage and every render pass are counted; the largest
// finite values are not.
TEST(PictureValues, NonFiniteValuesOfAPictureAreCountedInEveryChannel) {
  struct Case {
    std::string what;
    void (*spoil)(Picture &);
    uint64_t count;
  };
  const Case cases[] = {
      {"clean", [](Picture &) {}, 0},
      {"largest finite", [](Picture &p) { p.pixels[4] = std::numeric_limits<float>::max(); }, 0},
      {"NaN colour", [](Picture &p) { p.pixels[0] = kNan; }, 1},
      {"infinite colour", [](Picture &p) { p.pixels[17] = -kInf; }, 1},
      {"alpha", [](Picture &p) { p.alpha[5] = kNan; }, 1},
      {"a pass", [](Picture &p) { p.passes[1].values[2] = kInf; }, 1},
      {"everywhere",
       [](Picture &p) {
         p.pixels[1] = p.pixels[2] = kInf;
         p.alpha[0] = kNan;
         p.passes[0].values[5] = kNan;
       },
       4},
  };
  for (const Case &c : cases) {
    Picture p(3, 2, true);
    p.addPassChannels({"Z", "N.X"});
    c.spoil(p);
    EXPECT_EQ(countNonFinite(p), c.count) << c.what;
  }
}

}  // namespace
}  // namespace horizel::host
