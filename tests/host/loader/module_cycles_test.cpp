// The plug-in file loaded and unloaded many times, with a plane made, set and saved each
// time, as a host that opens and closes scenes does: nothing may leak, and the heap may not
// grow with the number of cycles.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
    module.reset();
    if (i + 1 == kCycles / 10) afterTenth = test::heapBytesInUse();
  }
  const size_t atEnd = test::heapBytesInUse();
  EXPECT_NE(first.find("1.5"), std::string::npos) << first;
  // 90 more cycles may not hold on to more than a little each.
  EXPECT_LT(atEnd, afterTenth + 256 * 1024)
      << "the heap grew from " << afterTenth << " to " << atEnd << " bytes";
  EXPECT_FALSE(test::leaksFoundNow()) << "LeakSanitizer found leaks (above)";
}

}  // namespace
}  // namespace horizel::host
