// The plug-in file loaded and unloaded many times, with a plane made, set and saved each
// time, as a host that opens and closes scenes does: nothing may leak, and the heap may not
// grow with the number of cycles. The channel groups the planes leave with the host are
// dropped as the host drops them with a scene.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "channel_groups.h"
#include "heap_usage.h"
#include "host/host.h"
#include "host/loader/module_loader.h"
#include "host/loader/volumetric_instance.h"

namespace horizel::host {
namespace {

TEST(ModuleCycles, LoadingAndUnloadingLeavesNothingBehind) {
  Host host;
  const auto settings = nlohmann::json::parse(R"({"altitude": 1.5, "Kr": 0.3, "refl_blur": 0.1,
                                                  "color": [0.2, 0.4, 0.6]})");
  constexpr int kCycles = 100;
  size_t afterTenth = 0;
  std::string first;
  for (int i = 0; i < kCycles; ++i) {
    auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
    {
      VolumetricInstance plane(*module);
      plane.applySettings(settings, "settings");
      const std::string saved = plane.save(IoEncoding::Binary);
      VolumetricInstance loaded(*module);
      loaded.load(saved, IoEncoding::Binary);
      const std::string text = loaded.save(IoEncoding::Text);
      if (i == 0) first = text;
      ASSERT_EQ(text, first) << "cycle " << i;
    }
    // Each plane leaves its own group and the sub-group of its colour channel.
    ASSERT_EQ(test::dropEmptyGroups(
                  *host.services().lookupAs<const LWChannelInfo>(LWCHANNELINFO_GLOBAL),
                  *host.services().lookupAs<const LWEnvelopeFuncs>(LWENVELOPEFUNCS_GLOBAL)),
              2 * 2)
        << "cycle " << i;
    module.reset();
    if (i + 1 == kCycles / 10) afterTenth = test::heapBytesInUse();
  }
  const size_t atEnd = test::heapBytesInUse();
  // The settings went through: the altitude 1.5, stored as the bytes of a double.
  EXPECT_NE(first.find("\"altitude\"\n    1346650700\n    63 248 0 0 0 0 0 0\n"), std::string::npos)
      << first;
  // 90 more cycles may not hold on to more than a little each.
  EXPECT_LT(atEnd, afterTenth + 256 * 1024)
      << "the heap grew from " << afterTenth << " to " << atEnd << " bytes";
  EXPECT_FALSE(test::leaksFoundNow()) << "LeakSanitizer found leaks (above)";
}

}  // namespace
}  // namespace horizel::host
