/*
 * Creates a Host on the stack, which makes its services answer the free function hostGlobal, and
 * checks what that function returns while services are withheld and restored, and while a second
 * Host lives inside the first.
 */
#include "host/core/service_registry.h"

#include <gtest/gtest.h>

#include "host/host.h"
#include "lwsceneinfo.h"

namespace horizel::host {
namespace {

TEST(ServiceRegistry, WithholdsAndRestores) {
  Host host;
  const char *names[] = {LWSCENEINFO_GLOBAL, LWFOGINFO_GLOBAL, "LW Item Info 3", "LW Light Info 3",
                         "LW Object Info 4"};
  for (const char *name : names) {
    // The pointer is kept to show that restoring brings back the same record and not a new one.
    void *record = hostGlobal(name, GFUSE_TRANSIENT);
    ASSERT_NE(record, nullptr) << name;
    host.services().withhold(name);
    EXPECT_EQ(hostGlobal(name, GFUSE_TRANSIENT), nullptr) << name;
    host.services().restore(name);
    EXPECT_EQ(hostGlobal(name, GFUSE_TRANSIENT), record) << name;
  }
  EXPECT_EQ(hostGlobal("LW No Such Service", GFUSE_TRANSIENT), nullptr);
  EXPECT_EQ(hostGlobal(nullptr, GFUSE_TRANSIENT), nullptr);
}

TEST(ServiceRegistry, EachHostAnswersItsOwnRecords) {
  // Data records live in their host: a nested host answers its own and the outer host's
  // comes back when the nested one ends.
  Host outer;
  outer.scene().render.samples = 4;
  auto *outerInfo = static_cast<LWSceneInfo *>(hostGlobal(LWSCENEINFO_GLOBAL, 0));
  ASSERT_NE(outerInfo, nullptr);
  {
    // The sample counts differ, 4 outside and 16 here, so a record shared by both hosts would show
    // in the values too.
    Host inner;
    inner.scene().render.samples = 16;
    auto *innerInfo = static_cast<LWSceneInfo *>(hostGlobal(LWSCENEINFO_GLOBAL, 0));
    ASSERT_NE(innerInfo, nullptr);
    EXPECT_NE(innerInfo, outerInfo);
    EXPECT_EQ(innerInfo->maxSamplesPerPixel, 16);
  }
  EXPECT_EQ(hostGlobal(LWSCENEINFO_GLOBAL, 0), outerInfo);
  EXPECT_EQ(outerInfo->maxSamplesPerPixel, 4);
}

}  // namespace
}  // namespace horizel::host
