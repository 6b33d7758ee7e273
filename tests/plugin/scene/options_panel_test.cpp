// The options panel as the host's panel service builds it from the module's lists.
#include "scene/options_panel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/panel/panel.h"
#include "module/activation.h"
#include "persistence_support.h"

namespace horizel {
namespace {

// The name must be one that settingNamed finds, because the result is dereferenced without a null
// check. ControlsKeepTheirIds makes that check itself before it reads an ID.
uint32_t id(const char *setting) {
  return settingNamed(setting)->id;
}

// Goes down from the advanced page's group to its last two members, which are groups themselves,
// and then looks up each control in them by ID.
TEST(OptionsPanel, CompositingControlsCloseTheAdvancedPage) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  LWInterface ui{plane, nullptr, nullptr, nullptr};
  // Activation has to succeed first: the panel ID read from `ui` on the next line is what leads to
  // the host's panel.
  ASSERT_EQ(activateInterface(4, host::hostGlobal, &ui, nullptr), AFUNC_OK);
  host::Panel *panel = host::panelFromId(ui.panel);
  ASSERT_NE(panel, nullptr);
  const host::PanelGroup *advanced = panel->group(kAdvancedPage);
  ASSERT_NE(advanced, nullptr);
  // A fatal check, since members 4 and 5 are indexed below and a shorter list would be read past
  // its end. Adding a control or group to this page changes the count and the two positions.
  ASSERT_EQ(advanced->members.size(), 6u);
  const host::PanelGroup *catcher = panel->group(advanced->members[4]);
  const host::PanelGroup *fade = panel->group(advanced->members[5]);
  ASSERT_TRUE(catcher && fade);
  // Whole lists are compared, so an extra control in either group, or the two fade controls in the
  // other order, fails as well.
  EXPECT_EQ(catcher->members, std::vector<uint32_t>{id("shadow_catcher")});
  EXPECT_EQ(fade->members, (std::vector<uint32_t>{id("fade_start"), id("fade_end")}));
  struct Case {
    uint32_t id;
    const char *dataName, *dataType;
  };
  const Case cases[] = {{id("shadow_catcher"), "shadow_catcher", "integer"},
                        {id("fade_start"), "fade_start", "distance"},
                        {id("fade_end"), "fade_end", "distance"}};
  for (const Case &c : cases) {
    const host::PanelControl *control = panel->control(c.id);
    ASSERT_NE(control, nullptr) << c.dataName;
    EXPECT_EQ(control->dataName, c.dataName);
    EXPECT_EQ(control->dataType, c.dataType);
    EXPECT_TRUE(panel->enabled(c.id)) << c.dataName;
  }
  // Distances from the camera: not negative, no upper limit.
  for (uint32_t control : {id("fade_start"), id("fade_end")}) {
    // A limit comes back as a pointer, null when there is none, so this must hold before the next
    // line dereferences it.
    ASSERT_NE(panel->minimum(control), nullptr) << control;
    EXPECT_EQ(*panel->minimum(control), 0) << control;
    EXPECT_EQ(panel->maximum(control), nullptr) << control;
  }
  EXPECT_EQ(panel->minimum(id("shadow_catcher")), nullptr);
}

// The control IDs the panel has always used; a setting added later takes an ID of its own.
TEST(OptionsPanel, ControlsKeepTheirIds) {
  // The IDs are written out as numbers, not taken from id(), so that renumbering a setting fails
  // here. They run without a gap from 0x8001 to 0x8014 and go on at 0x8018; no setting in this
  // table has 0x8015 to 0x8017.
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
                                                    {"fade_end", 0x801A}};
  for (const auto &[name, control] : kIds) {
    // A missing name ends the test here, before the null pointer is read. A wrong ID is only
    // reported, and the remaining settings are still compared.
    ASSERT_NE(settingNamed(name), nullptr) << name;
    EXPECT_EQ(settingNamed(name)->id, control) << name;
  }
}

}  // namespace
}  // namespace horizel
