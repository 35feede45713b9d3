#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace pathwrangle {

/// Hands blocks of bytes to consumers, each on a thread of its own, so that the work done on
/// them overlaps the caller's. The caller writes whole records into the block being filled
/// (claim(), then advance()); a block goes over once it holds about kBlock bytes, and every
/// consumer sees every block, in order. At most kWaiting blocks wait for the consumers: the
/// caller waits when it is that far ahead, so the memory held stays bounded. When no thread
/// can be started, each block is consumed on the caller's thread as it goes over.
class BackgroundBlocks {
 public:
  static constexpr std::size_t kBlock = std::size_t{256} << 10;
  static constexpr std::size_t kWaiting = 8;

  /// Called with each block; the view is valid during the call only.
  using Consumer = std::function<void(std::string_view block)>;

  /// With `onCallersThread`, no thread is started: each block is consumed as it goes over.
  explicit BackgroundBlocks(std::vector<Consumer> consumers, bool onCallersThread = false);
  /// Stops the threads; what they had not consumed yet is dropped.
  ~BackgroundBlocks();
  BackgroundBlocks(const BackgroundBlocks&) = delete;
  BackgroundBlocks& operator=(const BackgroundBlocks&) = delete;

  /// Room for a record of at most `most` bytes (at most 64 KiB) in the block being filled.
  char* claim(std::size_t most) {
    if (filled_ + most > kCapacity) handOver();
    return block_.get() + filled_;
  }
  /// Ends the record written from claim()'s pointer at `end`.
  void advance(const char* end) {
    filled_ = static_cast<std::size_t>(end - block_.get());
    if (filled_ >= kBlock) handOver();
  }
  /// Adds `records`, whole records written elsewhere, of at most kBlock bytes in all.
  void addWhole(std::string_view records) {
    char* at = claim(records.size());
    std::memcpy(at, records.data(), records.size());
    advance(at + records.size());
  }
  /// Hands over the rest, and returns once the consumers have taken every block. Nothing may
  /// be added after it.
  void finish();

 private:
  // A block's room: kBlock, and the longest record a caller claims past it.
  static constexpr std::size_t kCapacity = kBlock + (std::size_t{64} << 10);
  struct Waiting {
    std::unique_ptr<char[]> data;
    std::size_t size;
    std::size_t unread;  // consumers still to read it
  };

  void handOver();
  void work(std::size_t consumer);
  std::unique_ptr<char[]> spareOrNew();  // under mutex_

  std::vector<Consumer> consumers_;
  // The caller writes to the block at every record, the threads to the rest once a block:
  // apart, on cache lines of their own.
  alignas(64) std::unique_ptr<char[]> block_;
  std::size_t filled_ = 0;
  bool finished_ = false;
  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Waiting> waiting_;                 // guarded by mutex_
  std::uint64_t firstWaiting_ = 0;              // guarded: the number of waiting_.front()
  std::vector<std::uint64_t> next_;             // guarded: each consumer's next block
  std::deque<std::unique_ptr<char[]>> spare_;  // guarded: read blocks, kept for reuse
  bool finishing_ = false;                      // guarded by mutex_
  bool stopping_ = false;                       // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace pathwrangle
