// Items handed to the queue's thread: used in order on that thread alone, with the memory of
// used items handed back, an offer refused while the queue is full, and waiting items dropped
// when asked.
#include "platform/background_queue.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace pathwrangle {
namespace {

TEST(BackgroundQueue, UsesEveryItemInOrderOnAThreadThatTakesNoSignals) {
  std::vector<std::string> used;
  std::thread::id user;
  bool signalsBlocked = true;
  std::string handedBack;
  {
    BackgroundQueue<std::string> queue(
        [&](std::string& item) {
          user = std::this_thread::get_id();
          sigset_t mask;
          pthread_sigmask(SIG_BLOCK, nullptr, &mask);
          signalsBlocked = signalsBlocked && sigismember(&mask, SIGINT) == 1;
          used.push_back(item);
        },
        2);
    std::string text;
    for (int i = 0; i < 100; ++i) {
      text.assign(std::to_string(i));
      text.reserve(4096);
      queue.add(&text);
      // What comes back is a text used before, its memory kept, or a new one.
      if (text.capacity() >= 4096) handedBack = "kept";
    }
    queue.add(std::string("last"));
  }
  ASSERT_EQ(used.size(), 101u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(used[static_cast<std::size_t>(i)], std::to_string(i));
  EXPECT_EQ(used.back(), "last");
  EXPECT_NE(user, std::this_thread::get_id());
  EXPECT_TRUE(signalsBlocked);
  EXPECT_EQ(handedBack, "kept");
}

TEST(BackgroundQueue, RefusesAnOfferWhenFullAndDropsWhatWaitsWhenAsked) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  std::vector<int> used;
  BackgroundQueue<int> queue(
      [&](int& item) {
        ++started;
        released.wait();
        used.push_back(item);
      },
      1);
  ASSERT_TRUE(queue.offer(1));
  // The first is taken and held in use; the second waits, and a third finds no room.
  while (started.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(queue.offer(2));
  EXPECT_FALSE(queue.offer(3));
  // finish() drops the waiting item at once, then waits for the one in use.
  std::thread releasing([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
  });
  queue.finish(BackgroundQueue<int>::Waiting::kDrop);
  releasing.join();
  EXPECT_FALSE(queue.offer(5));
  EXPECT_EQ(used, std::vector<int>{1});
}

}  // namespace
}  // namespace pathwrangle
