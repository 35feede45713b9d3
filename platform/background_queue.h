#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/blocked_signals.h"

namespace pathwrangle {

/// Hands items to a function on a thread of its own, in the order they come, so that their use
/// overlaps the caller's work: the one queue that the output's writer and its flusher run on.
/// At most `queued` items wait: the caller waits when it is that far ahead. Once add(Item*) is
/// used, items used are kept, as many as may wait, for it to hand their memory back. The thread
/// takes no signals, so that a handler runs on the thread that made the state it reads
/// consistent.
/// Throws std::system_error when the thread cannot be started.
template <typename Item>
class BackgroundQueue {
 public:
  BackgroundQueue(std::function<void(Item& item)> use, std::size_t queued)
      : use_(std::move(use)), queued_(queued == 0 ? 1 : queued), thread_(start()) {}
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

  /// Hands over `*item` to be used, and leaves in `*item` one used before, whose memory may
  /// serve again (its content is unspecified), or a new one.
  void add(Item* item) {
    Item reused{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return waiting_.size() < queued_; });
      waiting_.push_back(std::move(*item));
      recycling_ = true;
      if (!spare_.empty()) {
        reused = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    changed_.notify_all();
    *item = std::move(reused);
  }

  /// Hands over `item` unless `queued` items wait already or the queue is finishing; false
  /// when it did not.
  bool offer(Item item) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (finishing_ || waiting_.size() >= queued_) return false;
      waiting_.push_back(std::move(item));
    }
    changed_.notify_all();
    return true;
  }

  /// What finish() does with the items still waiting.
  enum class Waiting { kUse, kDrop };

  /// Returns once every item handed over is used, or once the item in use is, the others
  /// dropped (kDrop); nothing may be added after it.
  void finish(Waiting waiting = Waiting::kUse) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (finishing_) return;
      finishing_ = true;
      if (waiting == Waiting::kDrop) waiting_.clear();
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::thread start() {
    const BlockedSignals quiet(BlockedSignals::Which::kAll);
    return std::thread([this] { work(); });
  }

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
      const std::lock_guard<std::mutex> lock(mutex_);
      if (recycling_ && spare_.size() < queued_) spare_.push_back(std::move(item));
    }
  }

  std::function<void(Item& item)> use_;
  std::size_t queued_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> waiting_;  // guarded by mutex_
  std::vector<Item> spare_;   // guarded by mutex_: items used, for their memory
  bool finishing_ = false;    // guarded by mutex_
  bool recycling_ = false;    // guarded by mutex_: add(Item*) is used
  std::thread thread_;        // last: it starts once the rest is ready
};

}  // namespace pathwrangle
