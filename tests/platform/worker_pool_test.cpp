// The pool every block fold of a process shares: its jobs run on workers that take no signals,
// however the thread that first asked for the pool had its signals.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>

namespace pathwrangle {
namespace {

TEST(WorkerPool, SharedWorkersTakeNoSignals) {
  // The caller takes every signal, as the main thread of a run does.
  sigset_t none;
  sigemptyset(&none);
  sigset_t old;
  pthread_sigmask(SIG_SETMASK, &none, &old);
  WorkerPool& pool = WorkerPool::shared(3);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  std::atomic<int> blocked{0};
  constexpr int kJobs = 12;
  DoneFlag done[kJobs];
  for (DoneFlag& flag : done) {
    pool.run([&blocked, &flag] {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      if (sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1) ++blocked;
      flag.raise();
    });
  }
  for (DoneFlag& flag : done) flag.wait();
  EXPECT_EQ(blocked.load(), kJobs);
}

}  // namespace
}  // namespace pathwrangle
