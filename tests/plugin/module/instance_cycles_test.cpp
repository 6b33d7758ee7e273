// Many plane instances made, copied, saved, loaded and destroyed in turn, as a scene's
// planes are while a user works: nothing may leak, and the heap may not grow with the
// number of cycles. An instance's channel groups belong to the host and outlive it (the host
// drops them with the scene); the test counts them and then drops them as the host would,
// so that anything else left behind shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_groups.h"
#include "heap_usage.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "persistence_support.h"

namespace horizel {
namespace {

using host::IoEncoding;

TEST(InstanceCycles, CreateCopySaveLoadDestroyLeavesNothingBehind) {
  test::PlaneFixture fx;
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  // A plane with envelopes, textures and images, so that every part of an instance is copied,
  // saved and loaded.
  PlaneInstance *source = fx.make();
  fx.randomize(*source, 17, {fx.addImage("Tiles"), fx.addImage("Stones")});

  constexpr int kCycles = 10000;
  size_t afterTenth = 0;
  std::string saved, resaved;
  for (int i = 0; i < kCycles; ++i) {
    const IoEncoding encoding = i % 2 ? IoEncoding::Text : IoEncoding::Binary;
    LWError error = nullptr;
    LWInstance copy = records.inst.create(nullptr, nullptr, &error);
    ASSERT_NE(copy, nullptr) << "cycle " << i;
    ASSERT_EQ(records.inst.copy(copy, source), nullptr) << "cycle " << i;
    host::SaveState save(encoding);
    ASSERT_EQ(records.inst.save(copy, save.record()), nullptr) << "cycle " << i;
    LWInstance loaded = records.inst.create(nullptr, nullptr, &error);
    ASSERT_NE(loaded, nullptr) << "cycle " << i;
    host::LoadState load(encoding, save.data());
    ASSERT_EQ(records.inst.load(loaded, load.record()), nullptr) << "cycle " << i;
    if (i == kCycles - 1) {
      saved = save.data();
      resaved = test::saveInstanceTo(static_cast<PlaneInstance *>(loaded), encoding);
    }
    records.inst.destroy(copy);
    records.inst.destroy(loaded);
    // Each instance leaves its own group and the sub-group of its colour channel.
    ASSERT_EQ(test::dropEmptyGroups(fx.channelInfo(), fx.envelopes()), 2 * 2) << "cycle " << i;
    if (i + 1 == kCycles / 10) afterTenth = test::heapBytesInUse();
  }
  const size_t atEnd = test::heapBytesInUse();
  // The last cycle carried the source's whole content through.
  EXPECT_EQ(resaved, saved);
  EXPECT_EQ(test::saveInstanceTo(source, IoEncoding::Text), resaved);
  // 9,000 more cycles may not hold on to more than a few bytes each.
  EXPECT_LT(atEnd, afterTenth + 256 * 1024)
      << "the heap grew from " << afterTenth << " to " << atEnd << " bytes";
  EXPECT_FALSE(test::leaksFoundNow()) << "LeakSanitizer found leaks (above)";
}

}  // namespace
}  // namespace horizel
