#include "platform/background_flush.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/blocked_signals.h"

namespace pathwrangle {

void BackgroundFlusher::wrote(int fd, std::uint64_t written) {
  if (written - notified_ < kStep) return;
  if (!started_) {
    started_ = true;
    // The thread takes no signals: their handlers run on the writer's thread as before.
    const BlockedSignals quiet(BlockedSignals::Which::kAll);
    try {
      thread_ = std::thread([this, fd] { run(fd); });
    } catch (const std::system_error&) {
      // Without a thread the final flush does all the waiting, as it would anyway.
    }
  }
  // Write-back starts here, with no waiting; the thread waits for it and flushes the disk.
  calls_.startWriteBack(fd, static_cast<off_t>(notified_), static_cast<off_t>(written - notified_));
  notified_ = written;
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    written_ = written;
  }
  wake_.notify_one();
}

void BackgroundFlusher::run(int fd) {
  std::uint64_t synced = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || written_ - synced >= kStep; });
    if (stopping_) return;
    const std::uint64_t target = written_;
    lock.unlock();
    const int result = calls_.fdatasync(fd);
    const int failure = result == 0 ? 0 : errno;
    lock.lock();
    if (failure != 0 && error_ == 0) error_ = failure;
    synced = target;
  }
}

int BackgroundFlusher::stop() {
  if (thread_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // Ready for the next file.
  const int error = error_;
  started_ = stopping_ = false;
  written_ = notified_ = 0;
  error_ = 0;
  return error;
}

}  // namespace pathwrangle
