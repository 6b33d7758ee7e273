/*
 * Hands one job at a time to threads that sleep between jobs. run() publishes the job under the
 * lock with a new generation number, serve() wakes on that number, and finish() counts the workers
 * down until run() may return. The job, count and failure are single shared fields, so runs must
 * not overlap.
 */
#include "host/render/worker_pool.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace horizel::host {

WorkerPool::WorkerPool(int threads, const ThreadStart &start) {
  std::string why;
  try {
    // With the room reserved, push_back cannot fail on growth and destroy a running thread, which
    // would end the program.
    workers_.reserve(size_t(std::max(threads - 1, 0)));
    for (int i = 1; i < threads; ++i) workers_.push_back(start([this, i] { serve(i); }));
    return;
  } catch (const std::system_error &e) {
    why = e.code().message();
  } catch (const std::bad_alloc &) {
    why = "not enough memory";
  }
  // The workers that started wait for a job: without stopping them the program would wait
  // for them for ever.
  const size_t started = workers_.size() + 1;
  stop();
  throw std::runtime_error("cannot start render threads: " + std::to_string(started) + " of " +
                           std::to_string(threads) + " started (" + why + ")");
}

WorkerPool::~WorkerPool() {
  stop();
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread &t : workers_) t.join();
  workers_.clear();
}

void WorkerPool::run(const std::function<void(int)> &job) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = &job;
    failure_ = nullptr;
    // Four threads make this 3; one makes it 0, so the wait below passes at once.
    running_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  std::exception_ptr mine;
  try {
    job(0);
  } catch (...) {
    // Held back until the workers finish, as they still call the caller's job through a pointer.
    mine = std::current_exception();
  }
  std::unique_lock<std::mutex> hold(lock_);
  done_.wait(hold, [this] { return running_ == 0; });
  job_ = nullptr;
  std::exception_ptr failure = mine ? mine : failure_;
  hold.unlock();
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::serve(int index) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(int)> *job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // Comparing numbers catches a job published before this wait and keeps a finished one from
      // running twice.
      wake_.wait(hold, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      job = job_;
    }
    std::exception_ptr failure;
    try {
      (*job)(index);
    } catch (...) {
      failure = std::current_exception();
    }
    finish(failure);
  }
}

void WorkerPool::finish(std::exception_ptr failure) {
  std::lock_guard<std::mutex> hold(lock_);
  if (failure && !failure_) failure_ = failure;
  if (--running_ == 0) done_.notify_one();
}

}  // namespace horizel::host
