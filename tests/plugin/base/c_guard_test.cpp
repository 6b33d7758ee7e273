// The C guard: what an exception becomes at the edge of a callback.
#include "base/c_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace horizel {
namespace {

TEST(CGuard, ErrorTextCallbacksNameTheFailureAndNeverAnswerSuccess) {
  struct Case {
    const char *what;
    void (*fail)();
    const char *expected;
  };
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
      {"an array too long", [] { throw std::bad_array_new_length(); }, "out of memory"},
      {"a standard exception", [] { throw std::runtime_error("x"); }, kFailureText},
      {"anything else", [] { throw 42; }, kFailureText},
  };
  for (const Case &c : cases) {
    const LWError answer = guarded(kErrorText, [&]() -> LWError {
      c.fail();
      return nullptr;
    });
    ASSERT_NE(answer, nullptr) << c.what;
    EXPECT_STREQ(answer, c.expected) << c.what;
  }
  // Without an exception the body's own answer passes: success or its own error.
  EXPECT_EQ(guarded(kErrorText, []() -> LWError { return nullptr; }), nullptr);
  EXPECT_STREQ(guarded(kErrorText, []() -> LWError { return "refused"; }), "refused");
}

TEST(CGuard, OtherCallbacksAnswerTheirFailureValue) {
  EXPECT_EQ(guarded<int>(7, []() -> int { throw std::bad_alloc(); }), 7);
  EXPECT_EQ(guarded<double>(1.0, []() -> double { throw std::logic_error("x"); }), 1.0);
  EXPECT_EQ(guarded<int>(7, [] { return 3; }), 3);
  bool ran = false;
  guardedVoid([&] {
    ran = true;
    throw std::bad_alloc();
  });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace horizel
