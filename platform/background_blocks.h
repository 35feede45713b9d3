#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pathwrangle {

/// Hands blocks of bytes to a consumer on a thread of its own, so that the work done on them
/// overlaps the caller's. The caller appends whole records to block() and calls filled(); a
/// block goes over once it holds about kBlock bytes, and at most kWaiting blocks wait for the
/// consumer: the caller waits when it is that far ahead, so the memory held stays bounded.
/// When no thread can be started, each block is consumed on the caller's thread as it goes
/// over. The consumer sees the blocks in order.
class BackgroundBlocks {
 public:
  static constexpr std::size_t kBlock = std::size_t{256} << 10;
  static constexpr std::size_t kWaiting = 8;

  /// Called with each block; the view is valid during the call only.
  using Consumer = std::function<void(std::string_view block)>;

  explicit BackgroundBlocks(Consumer consumer);
  /// Stops the thread; what it had not consumed yet is dropped.
  ~BackgroundBlocks();
  BackgroundBlocks(const BackgroundBlocks&) = delete;
  BackgroundBlocks& operator=(const BackgroundBlocks&) = delete;

  /// The block being filled.
  std::string& block() { return block_; }
  /// Hands the block over if it is full.
  void filled() {
    if (block_.size() >= kBlock) handOver();
  }
  /// Hands over the rest, and returns once the consumer has taken every block. Nothing may be
  /// added after it.
  void finish();

 private:
  void handOver();
  void work();

  Consumer consumer_;
  std::string block_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> full_;    // guarded by mutex_: blocks waiting for the consumer
  std::vector<std::string> spare_;  // guarded by mutex_: consumed blocks, kept for reuse
  bool finishing_ = false;          // guarded by mutex_
  bool stopping_ = false;           // guarded by mutex_
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace pathwrangle
