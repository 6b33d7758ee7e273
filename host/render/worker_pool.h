// Render threads started once and reused for every frame, so that an animation does not
// pay for starting threads per frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace horizel::host {

class WorkerPool {
 public:
  // Starts a thread running `body`; throws std::system_error (or std::bad_alloc) when it
  // cannot, as std::thread does under a process limit or out of memory.
  using ThreadStart = std::function<std::thread(std::function<void()> body)>;
  static std::thread startThread(std::function<void()> body) {
    return std::thread(std::move(body));
  }

  // `threads` in all, the caller of run() being one of them. When one cannot start, those
  // that did are stopped and joined, and std::runtime_error "cannot start render threads:
  // ..." says how many started and why the next did not.
  explicit WorkerPool(int threads, const ThreadStart &start = startThread);
  ~WorkerPool();
  WorkerPool(const WorkerPool &) = delete;
  WorkerPool &operator=(const WorkerPool &) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }
  // Runs `job(index)` on every thread (the caller is index 0) and returns when all have
  // finished; rethrows the first exception a job threw.
  void run(const std::function<void(int)> &job);

 private:
  void stop();
  void serve(int index);
  void finish(std::exception_ptr failure);

  std::vector<std::thread> workers_;
  std::mutex lock_;
  std::condition_variable wake_, done_;
  const std::function<void(int)> *job_ = nullptr;
  uint64_t generation_ = 0;
  int running_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace horizel::host
