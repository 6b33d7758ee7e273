// The options panel: interface activation and the panel callbacks.
#include "scene/options_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/panel/panel.h"
#include "persistence_support.h"

namespace horizel {
namespace {

TEST(OptionsPanel, ActivationRefusesOtherVersionsAndTouchesNothing) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  for (int version : {3, 5}) {
    LWInterface ui{plane, reinterpret_cast<LWXPanelID>(0x1), nullptr, nullptr};
    EXPECT_EQ(activateInterface(version, host::hostGlobal, &ui, nullptr), AFUNC_BADVERSION);
    EXPECT_EQ(ui.panel, reinterpret_cast<LWXPanelID>(0x1)) << version;
  }
}

TEST(OptionsPanel, ActivationBuildsThePanelAndClearsOptionsAndCommand) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  LWInterface ui{plane, nullptr, reinterpret_cast<LWError (*)(LWInstance)>(0x1), nullptr};
  ASSERT_EQ(activateInterface(4, host::hostGlobal, &ui, nullptr), AFUNC_OK);
  EXPECT_EQ(ui.options, nullptr);
  EXPECT_EQ(ui.command, nullptr);
  host::Panel *panel = host::panelFromId(ui.panel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->instance(), plane);
  EXPECT_EQ(panel->type(), LWXP_VIEW);
  EXPECT_EQ(panel->controls().size(), 23u);
  EXPECT_EQ(panel->title(), "Vethra's Horizel version 0.35 Options");
  EXPECT_EQ(panel->enabler(kCtlFogScale), kCtlFogFlag);
  ASSERT_EQ(panel->pages().size(), 2u);
  EXPECT_EQ(panel->labelOf(panel->pages()[0]), "Basic");
  EXPECT_EQ(panel->labelOf(panel->pages()[1]), "Advanced");
}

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

TEST(OptionsPanel, ActivationWithoutAPanelServiceGivesNoPanel) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  fx.host().services().withhold(LWXPANELFUNCS_GLOBAL);
  LWInterface ui{plane, reinterpret_cast<LWXPanelID>(0x1), nullptr, nullptr};
  EXPECT_EQ(activateInterface(4, host::hostGlobal, &ui, nullptr), AFUNC_OK);
  EXPECT_EQ(ui.panel, nullptr);
  fx.host().services().restore(LWXPANELFUNCS_GLOBAL);
}

TEST(OptionsPanel, SetAndGetReachTheInstance) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  const double half = 0.5;
  const int32_t eight = 8;
  EXPECT_EQ(setPanelValue(plane, kCtlFogScale, const_cast<double *>(&half)), 1);
  EXPECT_EQ(plane->fog_scale, 0.5);
  EXPECT_EQ(setPanelValue(plane, kCtlReflectionSamples, const_cast<int32_t *>(&eight)), 1);
  EXPECT_EQ(plane->refl_blur_sample, 8);
  const int32_t on = 1;
  const double far = 250.0;
  EXPECT_EQ(setPanelValue(plane, kCtlShadowCatcher, const_cast<int32_t *>(&on)), 1);
  EXPECT_EQ(plane->shadow_catcher, 1);
  EXPECT_EQ(setPanelValue(plane, kCtlFadeEnd, const_cast<double *>(&far)), 1);
  EXPECT_EQ(plane->fade_end, 250.0);
  // Values are stored as given: the limits belong to the panel.
  const double negative = -2.0;
  EXPECT_EQ(setPanelValue(plane, kCtlAltitude, const_cast<double *>(&negative)), 1);
  EXPECT_EQ(plane->altitude, -2.0);
  // Channel controls store nothing; unknown IDs change nothing and answer 0.
  const test::PlainSettings before = test::plainOf(*plane);
  EXPECT_EQ(setPanelValue(plane, kCtlSpecular, const_cast<double *>(&half)), 1);
  for (uint32_t id : {0u, 0x8000u, 0x8015u, 0x8017u, 0x801Bu})
    EXPECT_EQ(setPanelValue(plane, id, const_cast<double *>(&half)), 0) << id;
  EXPECT_EQ(test::plainOf(*plane), before);

  EXPECT_EQ(getPanelValue(plane, kCtlRefractionIndex), plane->eta->parameter());
  EXPECT_EQ(getPanelValue(plane, kCtlColor), plane->color->parameter());
  EXPECT_EQ(getPanelValue(plane, kCtlAltitude), &plane->altitude);
  EXPECT_EQ(getPanelValue(plane, kCtlEnhanceAA), &plane->enhance_aa);
  EXPECT_EQ(getPanelValue(plane, kCtlShadowCatcher), &plane->shadow_catcher);
  EXPECT_EQ(getPanelValue(plane, kCtlFadeStart), &plane->fade_start);
  EXPECT_EQ(getPanelValue(plane, kCtlFadeEnd), &plane->fade_end);
  EXPECT_EQ(getPanelValue(plane, 0x8015), nullptr);
  EXPECT_EQ(getPanelValue(plane, 0), nullptr);
}

}  // namespace
}  // namespace horizel
