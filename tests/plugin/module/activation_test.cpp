/*
 * Tests the module's two activation functions: one fills the host's handler records and looks up
 * the rendering services, the other builds the options panel for a plane. Both must refuse
 * versions 3 and 5, the neighbours of the 4 that the interface tests pass, before changing the
 * caller's record. The looked-up pointers land in the global hostServices, which outlives a single
 * test, so a test that activates with a special lookup function has to activate again with the
 * plain one.
 */
#include "module/activation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/host_services.h"
#include "host/host.h"
#include "host/panel/panel.h"
#include "panel/options_panel.h"
#include "persistence_support.h"
#include "test_support.h"

namespace horizel {
namespace {

// Finds a control's id through the setting's name, so the panel checks do not depend on how
// settings are numbered. The name must be one settingNamed knows, since its result is dereferenced
// directly.
uint32_t id(const char *setting) {
  return settingNamed(setting)->id;
}

using horizel::host::Host;
using horizel::host::hostGlobal;

// A global, because the lookup callback is a plain function without a user data argument. It is
// reset before each counted activation.
int countingCalls = 0;
void *countingGlobal(const char *name, int mode) {
  ++countingCalls;
  return hostGlobal(name, mode);
}

TEST(HandlerActivation, WrongVersionsInstallNothingAndLookNothingUp) {
  Host host;
  for (int version : {3, 5}) {
    test::HandlerRecords records;
    countingCalls = 0;
    // Calls the module's function directly instead of the test helper, so that the version and the
    // lookup function can be chosen here.
    EXPECT_EQ(horizel::activateHandler(version, countingGlobal, &records.handler, nullptr),
              AFUNC_BADVERSION)
        << "version " << version;
    // No lookups at all means the version is checked before the first service is requested.
    EXPECT_EQ(countingCalls, 0) << "version " << version;
    EXPECT_EQ(records.inst.create, nullptr) << "version " << version;
    EXPECT_EQ(records.rend.newTime, nullptr) << "version " << version;
    EXPECT_EQ(records.handler.evaluate, nullptr) << "version " << version;
    EXPECT_EQ(records.handler.flags, nullptr) << "version " << version;
  }
}

TEST(HandlerActivation, FillsEverySlotAndLeavesPriv) {
  Host host;
  test::HandlerRecords records;
  // Its address serves as a recognisable non-null value: activation must leave priv, which belongs
  // to the host, as it found it.
  int hostPrivate = 0;
  records.inst.priv = &hostPrivate;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  EXPECT_EQ(records.inst.priv, &hostPrivate);
  EXPECT_NE(records.inst.create, nullptr);
  EXPECT_NE(records.inst.destroy, nullptr);
  EXPECT_NE(records.inst.copy, nullptr);
  EXPECT_NE(records.inst.load, nullptr);
  EXPECT_NE(records.inst.save, nullptr);
  EXPECT_NE(records.inst.descln, nullptr);
  EXPECT_NE(records.item.useItems, nullptr);
  EXPECT_NE(records.item.changeID, nullptr);
  EXPECT_NE(records.rend.init, nullptr);
  EXPECT_NE(records.rend.cleanup, nullptr);
  EXPECT_NE(records.rend.newTime, nullptr);
  ASSERT_NE(records.handler.flags, nullptr);
  // Called with a null instance, so neither flags nor useItems may read the plane to find its
  // answer.
  EXPECT_EQ(records.handler.flags(nullptr), 7u);
  EXPECT_EQ(records.item.useItems(nullptr), nullptr);
}

TEST(HandlerActivation, NullItemRecordIsSkipped) {
  Host host;
  test::HandlerRecords records;
  // The handler record points to the item record. When that pointer is null, activation must pass
  // over the item callbacks and still fill the instance, render and handler slots.
  records.handler.item = nullptr;
  EXPECT_EQ(test::activateHandler(records), AFUNC_OK);
  EXPECT_NE(records.inst.create, nullptr);
  EXPECT_NE(records.rend.init, nullptr);
  EXPECT_NE(records.handler.evaluate, nullptr);
  EXPECT_NE(records.handler.flags, nullptr);
}

TEST(HandlerActivation, LooksUpTheRenderingServicesInOrderWithTransientUse) {
  Host host;
  test::HandlerRecords records;
  // The list is shared between tests; entries left from an earlier activation would shift the
  // indexes compared below.
  test::recordedLookups().clear();
  ASSERT_EQ(test::activateHandler(records, test::recordingGlobal), AFUNC_OK);
  // Exactly these five, in this order. A further service requested during activation would fail
  // the size check, so one that is needed later has to be looked up later.
  const std::vector<std::string> expected = {"LW Item Info 3", "LW Light Info 3", "LW Scene Info 3",
                                             "LW Fog Info", "LW Image List 3"};
  const auto &seen = test::recordedLookups();
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].name, expected[i]) << "lookup " << i;
    EXPECT_EQ(seen[i].useMode, GFUSE_TRANSIENT) << "lookup " << i;
  }
  // Activation also keeps the lookup function itself, not just the services it returned.
  EXPECT_EQ(hostServices.global, test::recordingGlobal);
  EXPECT_EQ(hostServices.itemInfo, hostGlobal("LW Item Info 3", 0));
  EXPECT_EQ(hostServices.lightInfo, hostGlobal("LW Light Info 3", 0));
  test::activateHandler(records);  // leave the plain lookup in place for other tests
}

TEST(HandlerActivation, MissingServiceLeavesItsPointerNull) {
  Host host;
  // Withheld before activation, because that is when the pointers are fetched.
  host.services().withhold("LW Fog Info");
  test::HandlerRecords records;
  EXPECT_EQ(test::activateHandler(records), AFUNC_OK);
  // An earlier test may have left a valid pointer in this global, so null shows that activation
  // overwrites it even when the lookup finds nothing.
  EXPECT_EQ(hostServices.fogInfo, nullptr);
  EXPECT_EQ(hostServices.itemInfo, hostGlobal("LW Item Info 3", 0));
}

TEST(InterfaceActivation, RefusesOtherVersionsAndTouchesNothing) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  for (int version : {3, 5}) {
    // The panel value 0x1 is a marker that is compared but not dereferenced; finding it unchanged
    // shows the refused call wrote nothing there.
    LWInterface ui{plane, reinterpret_cast<LWXPanelID>(0x1), nullptr, nullptr};
    EXPECT_EQ(activateInterface(version, host::hostGlobal, &ui, nullptr), AFUNC_BADVERSION);
    EXPECT_EQ(ui.panel, reinterpret_cast<LWXPanelID>(0x1)) << version;
  }
}

TEST(InterfaceActivation, BuildsThePanelAndClearsOptionsAndCommand) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  // The options callback starts as a non-null marker, so that its clearing can be seen.
  LWInterface ui{plane, nullptr, reinterpret_cast<LWError (*)(LWInstance)>(0x1), nullptr};
  ASSERT_EQ(activateInterface(4, host::hostGlobal, &ui, nullptr), AFUNC_OK);
  EXPECT_EQ(ui.options, nullptr);
  EXPECT_EQ(ui.command, nullptr);
  host::Panel *panel = host::panelFromId(ui.panel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->instance(), plane);
  EXPECT_EQ(panel->type(), LWXP_VIEW);
  // One control for each setting: a setting added to the table needs a control on the panel too.
  EXPECT_EQ(panel->controls().size(), kSettingCount);
  EXPECT_EQ(panel->title(), "Vethra's Horizel version 0.35 Options");
  // The fog_scale control is enabled by the fog_flag control.
  EXPECT_EQ(panel->enabler(id("fog_scale")), id("fog_flag"));
  ASSERT_EQ(panel->pages().size(), 2u);
  EXPECT_EQ(panel->labelOf(panel->pages()[0]), "Basic");
  EXPECT_EQ(panel->labelOf(panel->pages()[1]), "Advanced");
}

TEST(InterfaceActivation, WithoutAPanelServiceGivesNoPanel) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  fx.host().services().withhold(LWXPANELFUNCS_GLOBAL);
  LWInterface ui{plane, reinterpret_cast<LWXPanelID>(0x1), nullptr, nullptr};
  // A missing panel service is not reported as an error. The answer is still AFUNC_OK, and only
  // the null panel, written over the 0x1 marker, tells the caller that nothing was built.
  EXPECT_EQ(activateInterface(4, host::hostGlobal, &ui, nullptr), AFUNC_OK);
  EXPECT_EQ(ui.panel, nullptr);
  fx.host().services().restore(LWXPANELFUNCS_GLOBAL);
}

}  // namespace
}  // namespace horizel
