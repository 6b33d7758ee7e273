// The options panel as the host's panel service builds it from the module's lists.
#include "scene/options_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/panel/panel.h"
#include "module/activation.h"
#include "persistence_support.h"

namespace horizel {
namespace {

TEST(OptionsPanel, CompositingControlsCloseTheAdvancedPage) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  LWInterface ui{plane, nullptr, nullptr, nullptr};
  ASSERT_EQ(activateInterface(4, host::hostGlobal, &ui, nullptr), AFUNC_OK);
  host::Panel *panel = host::panelFromId(ui.panel);
  ASSERT_NE(panel, nullptr);
  const host::PanelGroup *advanced = panel->group(kAdvancedPage);
  ASSERT_NE(advanced, nullptr);
  ASSERT_EQ(advanced->members.size(), 6u);
  const host::PanelGroup *catcher = panel->group(advanced->members[4]);
  const host::PanelGroup *fade = panel->group(advanced->members[5]);
  ASSERT_TRUE(catcher && fade);
  EXPECT_EQ(catcher->members, std::vector<uint32_t>{kCtlShadowCatcher});
  EXPECT_EQ(fade->members, (std::vector<uint32_t>{kCtlFadeStart, kCtlFadeEnd}));
  struct Case {
    uint32_t id;
    const char *dataName, *dataType;
  };
  const Case cases[] = {{kCtlShadowCatcher, "shadow_catcher", "integer"},
                        {kCtlFadeStart, "fade_start", "distance"},
                        {kCtlFadeEnd, "fade_end", "distance"}};
  for (const Case &c : cases) {
    const host::PanelControl *control = panel->control(c.id);
    ASSERT_NE(control, nullptr) << c.dataName;
    EXPECT_EQ(control->dataName, c.dataName);
    EXPECT_EQ(control->dataType, c.dataType);
    EXPECT_TRUE(panel->enabled(c.id)) << c.dataName;
  }
  // Distances from the camera: not negative, no upper limit.
  for (uint32_t id : {kCtlFadeStart, kCtlFadeEnd}) {
    ASSERT_NE(panel->minimum(id), nullptr) << id;
    EXPECT_EQ(*panel->minimum(id), 0) << id;
    EXPECT_EQ(panel->maximum(id), nullptr) << id;
  }
  EXPECT_EQ(panel->minimum(kCtlShadowCatcher), nullptr);
}

}  // namespace
}  // namespace horizel
