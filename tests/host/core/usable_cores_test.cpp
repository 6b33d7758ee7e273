// "Every core" is every core the process may run on, as a farm's task or taskset allows.
#include "host/core/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace horizel::host {
namespace {

TEST(UsableCores, FollowTheAffinityMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usableCores(), CPU_COUNT(&all));
  EXPECT_LE(usableCores(), int(std::thread::hardware_concurrency()));
  // Allowed one core, the calling thread (whose mask this is) counts one.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableCores(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace horizel::host
