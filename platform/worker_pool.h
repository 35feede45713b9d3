#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pathwrangle {

/// A fixed set of threads that run jobs in the order they are queued, each on whichever thread
/// is free. The destructor waits for the jobs queued to end.
class WorkerPool {
 public:
  /// Starts `threads` threads (at least one).
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Queues `job` to run on one of the pool's threads.
  void run(std::function<void()> job);

  /// The pool that every pass of this process runs on, with `threads` threads, or more when an
  /// earlier caller asked for more: passes that run at once, a check beside a rewriting, share
  /// its threads, so that a run keeps to the workers -J gives it. Its threads end with the
  /// process.
  static WorkerPool& shared(unsigned threads);

 private:
  void work();
  // Starts threads until there are `threads`; under mutex_.
  void grow(unsigned threads);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

/// A flag one thread raises once its work is done and another waits for. The waiter may let
/// the flag go as soon as wait() returns.
class DoneFlag {
 public:
  void raise();
  void wait();
  /// Lowers the flag again, for work to come; nothing may wait on it meanwhile.
  void reset();

 private:
  std::mutex mutex_;
  std::condition_variable raised_;
  bool done_ = false;
};

/// The number of cores this process may run on (at least one).
unsigned usableCores();

}  // namespace pathwrangle
