#include "platform/background_blocks.h"

#include <system_error>
#include <utility>

#include "platform/blocked_signals.h"

namespace pathwrangle {

BackgroundBlocks::BackgroundBlocks(std::vector<Consumer> consumers, bool onCallersThread)
    : consumers_(std::move(consumers)),
      block_(std::make_unique_for_overwrite<char[]>(kCapacity)),
      next_(consumers_.size(), 0) {
  if (onCallersThread) return;
  // The threads take no signals, so that a handler always runs on the thread that made the
  // state it reads (a temporary file being created, say) consistent before taking signals.
  const BlockedSignals quiet(BlockedSignals::Which::kAll);
  try {
    for (std::size_t i = 0; i < consumers_.size(); ++i) {
      threads_.emplace_back([this, i] { work(i); });
    }
  } catch (const std::system_error&) {
    // Not every thread could be started: stop those that were, and consume each block on the
    // caller's thread instead.
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    stopping_ = false;
  }
}

BackgroundBlocks::~BackgroundBlocks() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::unique_ptr<char[]> BackgroundBlocks::spareOrNew() {
  // The block read longest ago, and only once as many wait to be reused as wait to be read:
  // its bytes have then left the readers' caches, and writing it again takes no cache lines
  // back from their cores.
  if (spare_.size() < kWaiting) return std::make_unique_for_overwrite<char[]>(kCapacity);
  std::unique_ptr<char[]> block = std::move(spare_.front());
  spare_.pop_front();
  return block;
}

void BackgroundBlocks::handOver() {
  if (threads_.empty()) {
    for (const Consumer& consumer : consumers_) consumer(std::string_view(block_.get(), filled_));
    filled_ = 0;
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kWaiting; });
    waiting_.push_back(Waiting{std::move(block_), filled_, consumers_.size()});
    block_ = spareOrNew();
  }
  changed_.notify_all();
  filled_ = 0;
}

void BackgroundBlocks::finish() {
  if (finished_) return;
  finished_ = true;
  if (filled_ > 0) handOver();
  if (threads_.empty()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void BackgroundBlocks::work(std::size_t consumer) {
  for (;;) {
    Waiting* block;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto available = [&] { return next_[consumer] < firstWaiting_ + waiting_.size(); };
      changed_.wait(lock, [&] { return stopping_ || finishing_ || available(); });
      if (stopping_ || !available()) return;  // stopped, or finishing with all read
      // A deque keeps its elements in place as others come and go; this one stays until read.
      block = &waiting_[static_cast<std::size_t>(next_[consumer] - firstWaiting_)];
    }
    consumers_[consumer](std::string_view(block->data.get(), block->size));
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++next_[consumer];
      --block->unread;
      while (!waiting_.empty() && waiting_.front().unread == 0) {
        spare_.push_back(std::move(waiting_.front().data));
        waiting_.pop_front();
        ++firstWaiting_;
      }
    }
    changed_.notify_all();
  }
}

}  // namespace pathwrangle
