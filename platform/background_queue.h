#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace pathwrangle {

/// Hands items to a function on a thread of its own, in the order they come, so that their use
/// overlaps the caller's work. At most `queued` items wait: the caller waits when it is that
/// far ahead.
template <typename Item>
class BackgroundQueue {
 public:
  BackgroundQueue(std::function<void(Item& item)> use, std::size_t queued)
      : use_(std::move(use)), queued_(queued == 0 ? 1 : queued), thread_([this] { work(); }) {}
  /// Returns once every item handed over is used.
  ~BackgroundQueue() { finish(); }
  BackgroundQueue(const BackgroundQueue&) = delete;
  BackgroundQueue& operator=(const BackgroundQueue&) = delete;

  /// Hands over `item` to be used.
  void add(Item item) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return waiting_.size() < queued_; });
      waiting_.push_back(std::move(item));
    }
    changed_.notify_all();
  }

  /// Returns once every item handed over is used; nothing may be added after it.
  void finish() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (finishing_) return;
      finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  void work() {
    for (;;) {
      Item item;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return finishing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        item = std::move(waiting_.front());
        waiting_.pop_front();
      }
      changed_.notify_all();
      use_(item);
    }
  }

  std::function<void(Item& item)> use_;
  std::size_t queued_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> waiting_;  // guarded by mutex_
  bool finishing_ = false;    // guarded by mutex_
  std::thread thread_;
};

}  // namespace pathwrangle
