// The worker pool when threads cannot start (a process limit, memory running out): the
// constructor stops the workers that started and says so, rather than leaving them waiting
// for a job the program would wait on for ever.
#include "host/render/worker_pool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace horizel::host {
namespace {

TEST(WorkerPool, ThreadsThatCannotStartStopThoseThatDid) {
  struct Case {
    int started;  // threads that start before one fails, the caller's not counted
    bool outOfMemory;
    std::string message;
  };
  const Case cases[] = {
      {0, false, "cannot start render threads: 1 of 16 started (Resource temporarily unavailable)"},
      {1, false, "cannot start render threads: 2 of 16 started (Resource temporarily unavailable)"},
      {14, false,
       "cannot start render threads: 15 of 16 started (Resource temporarily unavailable)"},
      {7, true, "cannot start render threads: 8 of 16 started (not enough memory)"},
  };
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.started) + " started";
    int starts = 0;
    const WorkerPool::ThreadStart start = [&](std::function<void()> body) {
      if (starts++ == c.started) {
        if (c.outOfMemory) throw std::bad_alloc();
        throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
      }
      return WorkerPool::startThread(std::move(body));
    };
    // The constructor runs on a thread of its own, so that a pool waiting for its workers
    // fails the case instead of stopping the tests.
    std::promise<std::string> thrown;
    std::future<std::string> message = thrown.get_future();
    std::thread making([&] {
      try {
        WorkerPool pool(16, start);
        thrown.set_value("no exception");
      } catch (const std::runtime_error &e) {
        thrown.set_value(e.what());
      }
    });
    if (message.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      making.detach();
      FAIL() << what << ": the pool still waits for its workers after 30 s";
    }
    making.join();
    EXPECT_EQ(message.get(), c.message) << what;
  }
}

}  // namespace
}  // namespace horizel::host
