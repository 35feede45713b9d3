#include "platform/worker_pool.h"

#include <sched.h>

#include <utility>

#include "platform/blocked_signals.h"

namespace pathwrangle {

WorkerPool::WorkerPool(unsigned threads) {
  const std::lock_guard<std::mutex> lock(mutex_);
  grow(threads == 0 ? 1 : threads);
}

void WorkerPool::grow(unsigned threads) {
  threads_.reserve(threads);
  // Workers take no signals: the handlers that remove an output's temporary file run on the
  // thread that knows it, and the shared pool outlives the run that started it.
  const BlockedSignals quiet(BlockedSignals::Which::kAll);
  while (threads_.size() < threads) threads_.emplace_back([this] { work(); });
}

WorkerPool& WorkerPool::shared(unsigned threads) {
  static WorkerPool pool(threads);
  const std::lock_guard<std::mutex> lock(pool.mutex_);
  pool.grow(threads);
  return pool;
}

WorkerPool::~WorkerPool() {
  {
    // Set under the mutex so that a worker about to sleep cannot miss both the change and the
    // wake-up.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  queued_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Jobs queued before the pool stops still run: their callers wait for them.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so jobs can overlap and may queue more. An exception must not leave a job:
    // nothing catches it here, and it would end the program.
    job();
  }
}

void DoneFlag::raise() {
  // Told under the lock: once the waiter sees the flag up, nothing here touches it again.
  const std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  raised_.notify_all();
}

void DoneFlag::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at once if the flag is already up; it stays up until reset.
  raised_.wait(lock, [this] { return done_; });
}

void DoneFlag::reset() {
  const std::lock_guard<std::mutex> lock(mutex_);
  done_ = false;
}

unsigned usableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // Counts the cores the affinity mask allows: a process held to 2 cores of 8 gets 2. If the call
  // fails, the hardware's count is used, which may be 0 when unknown.
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned known = std::thread::hardware_concurrency();
  return known > 0 ? known : 1;
}

}  // namespace pathwrangle
