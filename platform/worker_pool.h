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

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

/// A flag one thread raises once its work is done and another waits for.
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
