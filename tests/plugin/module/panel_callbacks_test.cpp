// The panel's callbacks: reading and writing a plane's settings by control ID.
#include "module/panel_callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "persistence_support.h"
#include "plane/setting_table.h"

namespace horizel {
namespace {

TEST(PanelCallbacks, EveryPlainSettingIsReadAndWrittenThroughItsControl) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  std::mt19937 rng(5);
  for (const SettingRow &row : kSettings) {
    if (row.isChannel()) continue;
    void *at = getPanelValue(plane, row.id);
    ASSERT_EQ(at, row.member.in(*plane)) << row.name;
    const double value = test::otherValue(row, rng);
    ASSERT_NE(value, test::plainValue(*plane, row)) << row.name;
    const test::PlainSettings before = test::plainOf(*plane);
    if (row.member.kind == SettingKind::Double) {
      double given = value;
      EXPECT_EQ(setPanelValue(plane, row.id, &given), 1) << row.name;
    } else {
      int32_t given = static_cast<int32_t>(value);
      EXPECT_EQ(setPanelValue(plane, row.id, &given), 1) << row.name;
    }
    // That setting, and no other, took the value.
    test::PlainSettings expected = before;
    expected[row.name] = value;
    EXPECT_EQ(test::plainOf(*plane), expected) << row.name;
  }
}

TEST(PanelCallbacks, ChannelControlsGiveTheirParameterAndStoreNothing) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  const test::PlainSettings before = test::plainOf(*plane);
  double half = 0.5;
  for (const SettingRow &row : kSettings) {
    if (!row.isChannel()) continue;
    EXPECT_EQ(getPanelValue(plane, row.id), (plane->*row.member.channel)->parameter()) << row.name;
    EXPECT_EQ(setPanelValue(plane, row.id, &half), 1) << row.name;
  }
  EXPECT_EQ(test::plainOf(*plane), before);
}

TEST(PanelCallbacks, ValuesAreStoredAsGivenAndOtherIdsAreRefused) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  // The limits belong to the panel: a blur above its maximum is stored as it comes.
  double tooMuch = 2.5;
  EXPECT_EQ(setPanelValue(plane, settingNamed("refl_blur")->id, &tooMuch), 1);
  EXPECT_EQ(plane->refl_blur, 2.5);
  // Layout IDs, and IDs beside the controls', change nothing and give nothing.
  uint32_t beyond = 0;
  for (const SettingRow &row : kSettings) beyond = std::max(beyond, row.id + 1);
  const test::PlainSettings before = test::plainOf(*plane);
  double half = 0.5;
  for (uint32_t id : {0u, 0x8000u, kBasicPage, kAdvancedPage, kTabControl, beyond}) {
    EXPECT_EQ(setPanelValue(plane, id, &half), 0) << id;
    EXPECT_EQ(getPanelValue(plane, id), nullptr) << id;
  }
  EXPECT_EQ(test::plainOf(*plane), before);
  // Without an instance or a value, a known control still answers 1 and stores nothing.
  EXPECT_EQ(setPanelValue(nullptr, settingNamed("altitude")->id, &half), 1);
  EXPECT_EQ(setPanelValue(plane, settingNamed("altitude")->id, nullptr), 1);
  EXPECT_EQ(getPanelValue(nullptr, settingNamed("altitude")->id), nullptr);
  EXPECT_EQ(test::plainOf(*plane), before);
}

}  // namespace
}  // namespace horizel
