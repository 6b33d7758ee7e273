/*
 * Examines the module through its exported descriptor, the way a host sees it after loading: the
 * header values, the startup and shutdown pair, and the table of servers with their activation
 * functions.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lwsdk.h"

extern "C" ModuleDescriptor _mod_descrip;

namespace horizel {
namespace {

TEST(ModuleDescriptor, HeaderAndLifecycle) {
  EXPECT_EQ(_mod_descrip.sysSync, 0x04121994u);
  EXPECT_EQ(_mod_descrip.sysVersion, 3u);
  EXPECT_EQ(_mod_descrip.sysMachine, 0x300u);
  ASSERT_NE(_mod_descrip.startup, nullptr);
  ASSERT_NE(_mod_descrip.shutdown, nullptr);
  // The token from startup is handed back to shutdown, so the two are called as a pair and in this
  // order.
  void *token = _mod_descrip.startup();
  EXPECT_NE(token, nullptr);
  _mod_descrip.shutdown(token);
}

TEST(ModuleDescriptor, ServerTableListsHandlerAndInterface) {
  const ServerRecord *table = _mod_descrip.serverDefs;
  ASSERT_NE(table, nullptr);
  const char *classes[] = {"VolumetricHandler", "VolumetricInterface"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(table[i].className, nullptr) << "entry " << i;
    EXPECT_STREQ(table[i].className, classes[i]) << "entry " << i;
    EXPECT_STREQ(table[i].name, "Vethra_Horizel") << "entry " << i;
    EXPECT_NE(table[i].activate, nullptr) << "entry " << i;
    EXPECT_EQ(table[i].tagInfo, nullptr) << "entry " << i;
  }
  // Two servers fill entries 0 and 1; the all-null entry after them marks the end of the table.
  EXPECT_EQ(table[2].className, nullptr);
  EXPECT_EQ(table[2].name, nullptr);
  EXPECT_EQ(table[2].activate, nullptr);
  EXPECT_EQ(table[2].tagInfo, nullptr);
}

TEST(ModuleDescriptor, InterfaceActivationChecksTheVersion) {
  ActivateFunc *activate = _mod_descrip.serverDefs[1].activate;
  // The lookup function is null and the record is empty, so the version has to be refused before
  // either is used.
  LWInterface ui{};
  EXPECT_EQ(activate(3, nullptr, &ui, nullptr), AFUNC_BADVERSION);
  EXPECT_EQ(activate(5, nullptr, &ui, nullptr), AFUNC_BADVERSION);
}

}  // namespace
}  // namespace horizel
