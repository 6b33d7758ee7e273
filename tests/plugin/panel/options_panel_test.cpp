// The options panel as the host's panel service builds it from the module's lists.
#include "panel/options_panel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/panel/panel.h"
#include "hzxpanel.h"
#include "module/activation.h"
#include "persistence_support.h"

namespace horizel {
namespace {

uint32_t id(const char *setting) {
  return settingNamed(setting)->id;
}

// A plane's panel, as the host builds it when the plane's interface is activated.
class PlanePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    LWInterface ui{fx.make(), nullptr, nullptr, nullptr};
    ASSERT_EQ(activateInterface(4, host::hostGlobal, &ui, nullptr), AFUNC_OK);
    panel = host::panelFromId(ui.panel);
    ASSERT_NE(panel, nullptr);
  }
  test::PlaneFixture fx;
  host::Panel *panel = nullptr;
};

// The Advanced page ends with the compositing controls (the catcher, the horizon fade) and the
// ground projection, whose four settings wait for its check box.
TEST_F(PlanePanel, CompositingAndProjectionControlsCloseTheAdvancedPage) {
  const host::PanelGroup *advanced = panel->group(kAdvancedPage);
  ASSERT_NE(advanced, nullptr);
  ASSERT_EQ(advanced->members.size(), 7u);
  const std::vector<std::vector<uint32_t>> lastGroups = {
      {id("shadow_catcher")},
      {id("fade_start"), id("fade_end")},
      {id("ground_projection"), id("projection_height"), id("projection_centre"),
       id("projection_x"), id("projection_z")}};
  for (size_t g = 0; g < lastGroups.size(); ++g) {
    const host::PanelGroup *group = panel->group(advanced->members[4 + g]);
    ASSERT_NE(group, nullptr) << g;
    EXPECT_EQ(group->members, lastGroups[g]) << g;
  }
  struct Case {
    const char *dataName, *dataType;
    std::optional<long> min, max;
    bool enabledWhenOff;  // enabled on a new plane, whose check boxes are off
  };
  const Case cases[] = {
      {"shadow_catcher", "integer", {}, {}, true},
      // Distances from the camera: not negative, no upper limit.
      {"fade_start", "distance", 0, {}, true},
      {"fade_end", "distance", 0, {}, true},
      {"ground_projection", "integer", {}, {}, true},
      {"projection_height", "distance", 0, {}, false},
      {"projection_centre", "integer", 0, 1, false},
      {"projection_x", "distance", {}, {}, false},
      {"projection_z", "distance", {}, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dataName);
    const host::PanelControl *control = panel->control(id(c.dataName));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->dataName, c.dataName);
    EXPECT_EQ(control->dataType, c.dataType);
    EXPECT_EQ(panel->enabled(id(c.dataName)), c.enabledWhenOff);
    const long *min = panel->minimum(id(c.dataName)), *max = panel->maximum(id(c.dataName));
    EXPECT_EQ(min ? std::optional<long>(*min) : std::nullopt, c.min);
    EXPECT_EQ(max ? std::optional<long>(*max) : std::nullopt, c.max);
  }
}

// The blur sample counts are described to the host with the blur each samples, what its rays
// trace and the count beyond which they cost too much; nothing else is.
TEST_F(PlanePanel, DescribesTheBlurSampleCounts) {
  const struct {
    const char *samples, *blur, *rays;
  } cases[] = {{"refl_blur_sample", "refl_blur", "reflection"},
               {"tran_blur_sample", "tran_blur", "refraction"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.samples);
    const host::PanelBlurSamples *b = panel->blurSamples(id(c.samples));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->blur, id(c.blur));
    EXPECT_EQ(b->rays, c.rays);
    EXPECT_EQ(b->costly, 32);
  }
  size_t described = 0;
  for (const host::PanelControl &c : panel->controls())
    described += panel->blurSamples(c.id) ? 1 : 0;
  EXPECT_EQ(described, std::size(cases));
}

// The projection centre's values are named for the host to show; no other control's are.
TEST_F(PlanePanel, NamesTheProjectionCentresValues) {
  const std::vector<std::string> *names = panel->valueNames(id("projection_centre"));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(*names, (std::vector<std::string>{"above the camera", "above Projection X, Z"}));
  for (const host::PanelControl &c : panel->controls()) {
    if (c.dataName != "projection_centre") {
      EXPECT_EQ(panel->valueNames(c.id), nullptr) << c.dataName;
    }
  }
}

// A host that does not know Horizel's hint tags stops reading at the first: they come after
// every hint of the panel service, so that such a host still reads all of those.
TEST(OptionsPanel, HorizelsHintsComeLast) {
  const LWXPanelHint *h = panelHints();
  auto idList = [&h] {
    while (*h++) {
    }
  };
  bool horizels = false;
  for (;;) {
    const LWXPanelHint tag = *h++;
    if (tag == LWXPH_END) break;
    SCOPED_TRACE("tag " + std::to_string(tag));
    switch (tag) {
      case LWXPH_LABEL:
      case LWXPH_MIN:
      case LWXPH_MAX:
        h += 2;
        break;
      case LWXPH_GROUP:
      case LWXPH_TABS:
      case LWXPH_ENABLE:
        ++h;
        idList();
        break;
      case HZXPH_BLURSAMPLES:
        h += 4;
        horizels = true;
        continue;
      case HZXPH_VALUENAMES:
        ++h;
        idList();  // the texts, up to a null one
        horizels = true;
        continue;
      default:
        FAIL() << "a tag this test does not know";
    }
    EXPECT_FALSE(horizels) << "a panel service hint after one of Horizel's";
  }
  EXPECT_TRUE(horizels);
}

// The control IDs the panel has always used; a setting added later takes an ID of its own.
TEST(OptionsPanel, ControlsKeepTheirIds) {
  const std::pair<const char *, uint32_t> kIds[] = {{"altitude", 0x8001},
                                                    {"cast_shadow", 0x8002},
                                                    {"fog_flag", 0x8003},
                                                    {"fog_scale", 0x8004},
                                                    {"color", 0x8005},
                                                    {"Kd", 0x8006},
                                                    {"Ks", 0x8007},
                                                    {"gloss", 0x8008},
                                                    {"Kl", 0x8009},
                                                    {"Kr", 0x800A},
                                                    {"Kt", 0x800B},
                                                    {"c_spec", 0x800C},
                                                    {"c_tran", 0x800D},
                                                    {"eta", 0x800E},
                                                    {"bump", 0x800F},
                                                    {"refl_blur", 0x8010},
                                                    {"tran_blur", 0x8011},
                                                    {"refl_blur_sample", 0x8012},
                                                    {"tran_blur_sample", 0x8013},
                                                    {"enhance_aa", 0x8014},
                                                    {"shadow_catcher", 0x8018},
                                                    {"fade_start", 0x8019},
                                                    {"fade_end", 0x801A},
                                                    {"ground_projection", 0x801B},
                                                    {"projection_height", 0x801C},
                                                    {"projection_centre", 0x801D},
                                                    {"projection_x", 0x801E},
                                                    {"projection_z", 0x801F}};
  for (const auto &[name, control] : kIds) {
    ASSERT_NE(settingNamed(name), nullptr) << name;
    EXPECT_EQ(settingNamed(name)->id, control) << name;
  }
}

}  // namespace
}  // namespace horizel
