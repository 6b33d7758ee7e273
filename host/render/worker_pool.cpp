/*
 * Runs one job at a time on a fixed set of threads plus the caller. run() publishes the job and a
 * new generation number under the lock; serve() runs it once per worker and finish() counts down
 * until run() may return. Calls to run() must not overlap, as they share one job slot.
 */
#include "host/render/worker_pool.h"

namespace horizel::host {

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { serve(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread &t : workers_) t.join();
}

void WorkerPool::run(const std::function<void(int)> &job) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = &job;
    failure_ = nullptr;
    running_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  std::exception_ptr mine;
  try {
    job(0);
  } catch (...) {
    mine = std::current_exception();
  }
  std::unique_lock<std::mutex> hold(lock_);
  // Waits even when the caller's own part threw, since workers may still be using the job, which
  // is held only by pointer.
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
      // Comparing generations ignores spurious wakes and catches a job published before this
      // thread began waiting.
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
