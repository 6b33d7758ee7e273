// Both sides of the plug-in boundary under allocation failure: every call that crosses it
// answers its documented failure value instead of letting std::bad_alloc escape into C.
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "module/handler_callbacks.h"
#include "test_support.h"

namespace horizel {
namespace {

TEST(BoundaryUnderAllocationFailure, EveryCallAnswersItsFailureValue) {
  host::Host host;
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  LWInstance plane = records.inst.create(nullptr, nullptr, nullptr);
  ASSERT_NE(plane, nullptr);
  host::SaveState saved(host::IoEncoding::Binary);
  ASSERT_EQ(records.inst.save(plane, saved.record()), nullptr);
  host::SaveState during(host::IoEncoding::Text);
  host::LoadState load(host::IoEncoding::Binary, saved.data());

  {
    test::AllocationFailure failing;
    // The host's service lookup: a name too long for the string's inline buffer allocates.
    EXPECT_EQ(host::hostGlobal("Animation Envelopes", GFUSE_TRANSIENT), nullptr);
    // The module's callbacks.
    EXPECT_EQ(records.inst.create(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(records.inst.save(plane, during.record()), nullptr);
    EXPECT_EQ(records.inst.load(plane, load.record()), nullptr);
    EXPECT_EQ(records.rend.newTime(plane, 0, 0.0), nullptr);
    EXPECT_STRNE(records.inst.descln(plane), nullptr);
  }

  // Nothing was left half-done: the instance still saves the same stream.
  host::SaveState again(host::IoEncoding::Binary);
  ASSERT_EQ(records.inst.save(plane, again.record()), nullptr);
  EXPECT_EQ(again.data(), saved.data());
  records.inst.destroy(plane);
}

}  // namespace
}  // namespace horizel
