// Both sides of the plug-in boundary under allocation failure: every call that crosses it
// answers its failure value instead of letting std::bad_alloc escape into C, and a callback
// with an error text reports the failure instead of answering the null that means success.
#include <gtest/gtest.h>

#include <string>

#include "base/c_guard.h"
#include "host/host.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "module/handler_callbacks.h"
#include "persistence_support.h"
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

  // Answers are kept and checked once allocation works again.
  void *lookup = nullptr;
  LWInstance created = nullptr;
  LWError createError = nullptr, saveError = nullptr, loadError = nullptr, timeError = nullptr;
  const char *description = nullptr;
  {
    test::AllocationFailure failing;
    // The host's service lookup: a name too long for the string's inline buffer allocates.
    lookup = host::hostGlobal("Animation Envelopes", GFUSE_TRANSIENT);
    // The module's callbacks.
    created = records.inst.create(nullptr, nullptr, &createError);
    saveError = records.inst.save(plane, during.record());
    loadError = records.inst.load(plane, load.record());
    timeError = records.rend.newTime(plane, 0, 0.0);
    description = records.inst.descln(plane);
  }
  EXPECT_EQ(lookup, nullptr);
  EXPECT_EQ(created, nullptr);
  EXPECT_STREQ(createError, "out of memory");
  EXPECT_STREQ(saveError, "out of memory");
  // The host's own reads fail quietly (its find of the block finds nothing), so nothing is
  // read and nothing fails in load; nor in newTime, whose item snapshot leaves out what it
  // cannot hold.
  EXPECT_EQ(loadError, nullptr);
  EXPECT_EQ(timeError, nullptr);
  EXPECT_STRNE(description, nullptr);

  // Nothing was left half-done: the instance still saves the same stream.
  host::SaveState again(host::IoEncoding::Binary);
  ASSERT_EQ(records.inst.save(plane, again.record()), nullptr);
  EXPECT_EQ(again.data(), saved.data());
  records.inst.destroy(plane);
}

// Allocation fails from the n-th allocation of a save on, for every n up to the number a
// whole save makes: a save either answers null and wrote the whole stream, or answers the
// failure.
TEST(BoundaryUnderAllocationFailure, ASaveCutShortIsReportedNotLeftLookingComplete) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  fx.randomize(*plane, 4, {fx.addImage("Tiles")});
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  for (host::IoEncoding e : test::kBothEncodings) {
    SCOPED_TRACE(test::encodingName(e));
    host::SaveState whole(e);
    long allocations = 0;
    {
      test::AllocationCounter counter;
      ASSERT_EQ(records.inst.save(plane, whole.record()), nullptr);
      allocations = counter.count();
    }
    int reported = 0;
    for (long n = 0; n <= allocations; ++n) {
      host::SaveState state(e);
      LWError answer = nullptr;
      {
        test::AllocationFailure failing(n);
        answer = records.inst.save(plane, state.record());
      }
      if (answer) {
        EXPECT_STREQ(answer, "out of memory") << "failing from allocation " << n;
        ++reported;
      } else {
        EXPECT_EQ(state.data(), whole.data()) << "failing from allocation " << n;
      }
    }
    EXPECT_GT(reported, 0);
  }
}

// The same for load: from the n-th allocation of a load on, the load answers null (when the
// host's reads failed quietly, or nothing failed) or the failure.
TEST(BoundaryUnderAllocationFailure, ALoadThatFailsReportsIt) {
  test::PlaneFixture fx;
  PlaneInstance *source = fx.make();
  fx.randomize(*source, 4, {});
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  for (host::IoEncoding e : test::kBothEncodings) {
    SCOPED_TRACE(test::encodingName(e));
    const std::string stream = test::saveInstanceTo(source, e);
    PlaneInstance *plane = fx.make();
    long allocations = 0;
    {
      host::LoadState state(e, stream);
      test::AllocationCounter counter;
      ASSERT_EQ(records.inst.load(plane, state.record()), nullptr);
      allocations = counter.count();
    }
    int reported = 0;
    for (long n = 0; n <= allocations; ++n) {
      host::LoadState state(e, stream);
      LWError answer = nullptr;
      {
        test::AllocationFailure failing(n);
        answer = records.inst.load(plane, state.record());
      }
      if (answer) {
        EXPECT_STREQ(answer, "out of memory") << "failing from allocation " << n;
        ++reported;
      }
    }
    EXPECT_GT(reported, 0);
  }
}

}  // namespace
}  // namespace horizel
