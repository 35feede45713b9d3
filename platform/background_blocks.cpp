#include "platform/background_blocks.h"

#include <system_error>
#include <utility>

namespace pathwrangle {

BackgroundBlocks::BackgroundBlocks(Consumer consumer) : consumer_(std::move(consumer)) {
  block_.reserve(kBlock + kBlock / 4);
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: handOver() consumes each block on the caller's thread instead.
  }
}

BackgroundBlocks::~BackgroundBlocks() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundBlocks::handOver() {
  if (!thread_.joinable()) {
    consumer_(block_);
    block_.clear();
    return;
  }
  std::string next;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return full_.size() < kWaiting; });
    full_.push_back(std::move(block_));
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  changed_.notify_all();
  block_ = std::move(next);
  block_.clear();
  block_.reserve(kBlock + kBlock / 4);
}

void BackgroundBlocks::finish() {
  if (finished_) return;
  finished_ = true;
  if (!block_.empty()) handOver();
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundBlocks::work() {
  for (;;) {
    std::string block;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || finishing_ || !full_.empty(); });
      if (stopping_ || full_.empty()) return;  // stopped, or finishing with all consumed
      block = std::move(full_.front());
      full_.pop_front();
    }
    changed_.notify_all();
    consumer_(block);
    block.clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(block));
  }
}

}  // namespace pathwrangle
