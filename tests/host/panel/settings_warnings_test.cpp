// Warnings about a server's settings come from what its panel describes: the host knows no
// setting by name, so a made-up server's blur sample count is warned about as the plane's.
#include "host/panel/settings_warnings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hzxpanel.h"

namespace horizel::host {
namespace {

constexpr uint32_t kSpread = 0x10, kTaps = 0x11;

// The made-up server's settings, which its get callback hands out.
struct Lens {
  double spread = 0;
  int32_t taps = 0;
};

void *lensValue(void *instance, uint32_t id) {
  auto *lens = static_cast<Lens *>(instance);
  if (id == kSpread) return &lens->spread;
  if (id == kTaps) return &lens->taps;
  return nullptr;
}

int refuse(void *, uint32_t, void *) {
  return 0;
}

// The server's panel, with or without its blur samples hint.
Panel lensPanel(Lens &lens, bool describesTaps) {
  const LWXPanelControl controls[] = {
      {kSpread, "Spread", "percent"}, {kTaps, "Taps", "integer"}, {0, nullptr, nullptr}};
  const LWXPanelDataDesc data[] = {
      {kSpread, "spread", "percent"}, {kTaps, "taps", "integer"}, {0, nullptr, nullptr}};
  Panel panel(LWXP_VIEW, controls);
  panel.describe(data, lensValue, refuse);
  const LWXPanelHint withTaps[] = {LWXPH_MIN,
                                   kTaps,
                                   0,
                                   HZXPH_BLURSAMPLES,
                                   kTaps,
                                   kSpread,
                                   reinterpret_cast<LWXPanelHint>("glint"),
                                   8,
                                   LWXPH_END};
  const LWXPanelHint without[] = {LWXPH_MIN, kTaps, 0, LWXPH_END};
  panel.hint(describesTaps ? withTaps : without);
  panel.viewInstance(&lens);
  return panel;
}

TEST(SettingWarnings, BlurSampleCountsAsThePanelDescribesThem) {
  const struct {
    double spread;
    int taps;
    bool described;
    const char *message;  // null: no warning
  } cases[] = {
      {0.5, 0, true,
       "0 samples per side with spread 0.5 trace no glint rays: the plane shows no glint (1 or "
       "more gives a blurred one)"},
      {0.5, 9, true,
       "9 samples per side trace 81 glint rays at every blurred plane hit (the square of the "
       "count; 8 already trace 64): the render may take very long"},
      {0.5, 8, true, nullptr},   // the panel's costly count itself is ordinary
      {0.0, 0, true, nullptr},   // no blur: the count is not used
      {0.0, 99, true, nullptr},  // nor its cost
      {0.5, 0, false, nullptr},  // a panel that does not describe the count
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    Lens lens{c.spread, c.taps};
    const Panel panel = lensPanel(lens, c.described);
    ASSERT_NE(panel.minimum(kTaps), nullptr) << "case " << i << ": the hints before it read";
    const std::vector<SettingWarning> warnings = settingWarnings(panel, 0.0);
    if (!c.message) {
      EXPECT_TRUE(warnings.empty()) << "case " << i << ": " << warnings.front().message;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << "case " << i;
    EXPECT_EQ(warnings[0].dataName, "taps") << "case " << i;
    EXPECT_EQ(warnings[0].message, c.message) << "case " << i;
  }
}

}  // namespace
}  // namespace horizel::host
