/*
 * Checks how the plugin looks up its host services, by running the lookups against an in-process
 * Host and reading back a log of what was asked. The caller owns the found flag: a lookup that
 * gets at least one answer sets it, and once it is set later calls ask nothing. Most cases pass
 * their own flag, so they start from a known state, while one goes through the module's shared
 * record after an activation. The log is shared by the tests, so each clears it just before the
 * calls it measures.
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

// The order matters: the first test compares the log with this list index by index. The retry test
// also uses it to withhold and restore the whole set.
const char *const kLateNames[10] = {
    "LW Item Info 3",  "LW Light Info 3", "LW Object Info 4",    "Texture Functions 3",
    "LW Image List 3", "LWVParmFuncs 2",  "Animation Envelopes", "Surface Functions 2",
    "Channel Info 2",  "Scene Objects 4"};

TEST(LateServices, AsksTheTenServicesInOrderWithTransientUse) {
  Host host;
  HostServices services;
  services.global = test::recordingGlobal;
  bool found = false;
  test::recordedLookups().clear();
  lookupLateSet(services, found);
  const auto &seen = test::recordedLookups();
  // Stops the test on a wrong count, since the loop below indexes ten entries.
  ASSERT_EQ(seen.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(seen[i].name, kLateNames[i]) << "lookup " << i;
    EXPECT_EQ(seen[i].useMode, GFUSE_TRANSIENT) << "lookup " << i;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(services.objectInfo, host.services().lookup("LW Object Info 4"));
  EXPECT_EQ(services.textureFuncs, host.services().lookup("Texture Functions 3"));
  EXPECT_EQ(services.vparmFuncs, host.services().lookup("LWVParmFuncs 2"));
  EXPECT_EQ(services.envelopeFuncs, host.services().lookup("Animation Envelopes"));
  EXPECT_EQ(services.channelInfo, host.services().lookup("Channel Info 2"));
  // The activation's members are the activation's to write.
  EXPECT_EQ(services.itemInfo, nullptr);
  EXPECT_EQ(services.imageList, nullptr);
}

TEST(LateServices, RetriesOnlyWhileNothingWasFound) {
  Host host;
  for (const char *name : kLateNames) host.services().withhold(name);
  HostServices services;
  services.global = test::recordingGlobal;
  bool found = false;
  test::recordedLookups().clear();
  lookupLateSet(services, found);
  lookupLateSet(services, found);
  // Two calls of ten lookups each: the first left found false, so the second did not skip.
  EXPECT_EQ(test::recordedLookups().size(), 20u) << "all missing: every call asks again";
  EXPECT_FALSE(found);

  // One service appears, one the late lookup leaves to the activation: it counts as found all
  // the same, and from then on nothing is asked, not even for the services still missing.
  host.services().restore("LW Light Info 3");
  test::recordedLookups().clear();
  lookupLateSet(services, found);
  // All ten are asked although only one can answer, so a hit does not end the pass early.
  EXPECT_EQ(test::recordedLookups().size(), 10u);
  ASSERT_TRUE(found);
  // Everything is available again before the next call, so an empty log can only come from the
  // found flag.
  for (const char *name : kLateNames) host.services().restore(name);
  test::recordedLookups().clear();
  lookupLateSet(services, found);
  EXPECT_TRUE(test::recordedLookups().empty());
  EXPECT_EQ(services.vparmFuncs, nullptr) << "a service missing at the lookup stays missing";
  EXPECT_EQ(services.channelInfo, nullptr);
}

TEST(LateServices, ModuleWideSetIsLookedUpOnceThroughTheActivationGlobal) {
  Host host;
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records, test::recordingGlobal), AFUNC_OK);
  const HostServices &first = lookupLateServices();
  // Cleared after the first call, which may itself have had to look services up; only the second
  // is measured.
  test::recordedLookups().clear();
  const HostServices &again = lookupLateServices();
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(&lateServices(), &again);
  EXPECT_EQ(&again, &hostServices) << "the module's one record";
  EXPECT_NE(again.vparmFuncs, nullptr);
  EXPECT_TRUE(test::recordedLookups().empty()) << "found once, never asked again";
  test::activateHandler(records);
}

// The channels ask for their three services, in this order, until one answers; what they
// read is the late set's record of the same names.
TEST(ChannelServices, AskedOnceEvenWhenPartlyMissing) {
  Host host;
  // Leaves one of the three services available, which is enough to set found.
  host.services().withhold(LWENVELOPEFUNCS_GLOBAL);
  host.services().withhold(LWTEXTUREFUNCS_GLOBAL);
  bool found = false;
  test::recordedLookups().clear();
  lookupChannelSet(test::recordingGlobal, found);
  const std::vector<std::string> expected = {"LWVParmFuncs 2", "Animation Envelopes",
                                             "Texture Functions 3"};
  ASSERT_EQ(test::recordedLookups().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(test::recordedLookups()[i].name, expected[i]) << "lookup " << i;
    EXPECT_EQ(test::recordedLookups()[i].useMode, GFUSE_TRANSIENT) << "lookup " << i;
  }
  EXPECT_TRUE(found);
  host.services().restore(LWENVELOPEFUNCS_GLOBAL);
  host.services().restore(LWTEXTUREFUNCS_GLOBAL);
  test::recordedLookups().clear();
  lookupChannelSet(test::recordingGlobal, found);
  EXPECT_TRUE(test::recordedLookups().empty());

  // With none of the three, every call asks again.
  for (const std::string &name : expected) host.services().withhold(name);
  // Reset by hand, because the true left by the calls above would suppress the lookups.
  found = false;
  test::recordedLookups().clear();
  lookupChannelSet(test::recordingGlobal, found);
  lookupChannelSet(test::recordingGlobal, found);
  // Two calls times three names.
  EXPECT_EQ(test::recordedLookups().size(), 6u);
  EXPECT_FALSE(found);
  for (const std::string &name : expected) host.services().restore(name);
}

}  // namespace
}  // namespace horizel
