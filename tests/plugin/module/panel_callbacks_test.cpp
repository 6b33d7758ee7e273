// The panel's callbacks: reading and writing a plane's settings by control ID.
#include "module/panel_callbacks.h"

#include <gtest/gtest.h>

#include "persistence_support.h"
#include "scene/options_panel.h"

namespace horizel {
namespace {

TEST(PanelCallbacks, SetAndGetReachTheInstance) {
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
