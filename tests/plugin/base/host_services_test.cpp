/*
 * Runs LateServices against a Host through a lookup function that records what is asked, so the
 * tests see both the services found and the calls made for them. The record is shared between
 * tests, so it is cleared before the calls that are to be counted. Withholding and restoring
 * services on the host produces the missing and late ones.
 */
#include "base/host_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;

// The order matters: the first test compares these names with the recorded lookups index by index.
const char *const kLateNames[10] = {
    "LW Item Info 3",  "LW Light Info 3", "LW Object Info 4",    "Texture Functions 3",
    "LW Image List 3", "LWVParmFuncs 2",  "Animation Envelopes", "Surface Functions 2",
    "Channel Info 2",  "Scene Objects 4"};

TEST(LateServices, AsksTheTenServicesInOrderWithTransientUse) {
  Host host;
  LateServices set;
  test::recordedLookups().clear();
  set.lookup(test::recordingGlobal);
  const auto &seen = test::recordedLookups();
  ASSERT_EQ(seen.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(seen[i].name, kLateNames[i]) << "lookup " << i;
    EXPECT_EQ(seen[i].useMode, GFUSE_TRANSIENT) << "lookup " << i;
  }
  // Checks that answers land in their own fields, for the first and the sixth name.
  EXPECT_EQ(set.itemInfo, host.services().lookup("LW Item Info 3"));
  EXPECT_EQ(set.vparmFuncs, host.services().lookup("LWVParmFuncs 2"));
}

TEST(LateServices, RetriesOnlyWhileNothingWasFound) {
  Host host;
  for (const char *name : kLateNames) host.services().withhold(name);
  LateServices set;
  test::recordedLookups().clear();
  set.lookup(test::recordingGlobal);
  set.lookup(test::recordingGlobal);
  EXPECT_EQ(test::recordedLookups().size(), 20u) << "all missing: every call asks again";
  EXPECT_FALSE(set.anyFound());

  // One service appears: the next call finds it, and from then on nothing is asked, not
  // even for the services still missing.
  host.services().restore("LW Light Info 3");
  // The third call still asks for all ten, because the two before it found nothing.
  test::recordedLookups().clear();
  set.lookup(test::recordingGlobal);
  EXPECT_EQ(test::recordedLookups().size(), 10u);
  ASSERT_TRUE(set.anyFound());
  EXPECT_NE(set.lightInfo, nullptr);
  EXPECT_EQ(set.itemInfo, nullptr);
  // Everything is available from here on, yet the set must not ask again, since it already holds
  // one service.
  for (const char *name : kLateNames) host.services().restore(name);
  test::recordedLookups().clear();
  set.lookup(test::recordingGlobal);
  EXPECT_TRUE(test::recordedLookups().empty());
  EXPECT_EQ(set.itemInfo, nullptr) << "a service missing at the lookup stays missing";
}

TEST(LateServices, ModuleWideSetIsLookedUpOnceThroughTheActivationGlobal) {
  Host host;
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records, test::recordingGlobal), AFUNC_OK);
  // This call comes before the record is cleared, so a lookup it may still have to make is not
  // counted against the second call.
  const LateServices &first = lookupLateServices();
  test::recordedLookups().clear();
  const LateServices &again = lookupLateServices();
  EXPECT_EQ(&first, &again);
  EXPECT_TRUE(again.anyFound());
  EXPECT_TRUE(test::recordedLookups().empty()) << "found once, never asked again";
  test::activateHandler(records);
}

}  // namespace
}  // namespace horizel
