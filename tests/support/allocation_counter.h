// The test binaries replace the global allocation functions, so that a test can count the
// allocations a piece of code makes on the calling thread, or make them fail.
#pragma once

namespace horizel::test {

// Counts operator new calls on the calling thread while a scope is alive.
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter &) = delete;
  AllocationCounter &operator=(const AllocationCounter &) = delete;
  long count() const;
};

// Makes every operator new on the calling thread fail while a scope is alive, after the first
// `allowed` ones: the throwing forms throw std::bad_alloc, the nothrow forms return null.
class AllocationFailure {
 public:
  explicit AllocationFailure(long allowed = 0);
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure &) = delete;
  AllocationFailure &operator=(const AllocationFailure &) = delete;
};

}  // namespace horizel::test
