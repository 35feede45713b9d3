#pragma once

#include <cstdint>
#include <memory>

#include "platform/background_queue.h"
#include "platform/file_calls.h"

namespace pathwrangle {

/// Makes a file's data durable while it is still being written. Each time another kStep
/// bytes have been written, their write-back is started (which does not wait), and a thread
/// calls fdatasync on the file, so that the flush before the rename has only the last part left
/// to wait for. The thread does no work of the writer's and only starts once the file has grown
/// past kStep, so small files never get one. The first error of its flushes is kept for
/// stop().
class BackgroundFlusher {
 public:
  static constexpr std::uint64_t kStep = std::uint64_t{8} << 20;

  /// Flushes through `calls`, which must outlive the object.
  explicit BackgroundFlusher(const FileCalls& calls = systemFileCalls()) : calls_(calls) {}
  BackgroundFlusher(const BackgroundFlusher&) = delete;
  BackgroundFlusher& operator=(const BackgroundFlusher&) = delete;
  ~BackgroundFlusher() { stop(); }

  /// Tells that `fd` now holds `written` bytes. When no thread can be started, write-back is
  /// still started, and the final flush does the waiting.
  void wrote(int fd, std::uint64_t written);

  /// Ends the flushing, waiting for a flush in progress, and returns 0 or the errno of the
  /// first flush that failed. The file descriptor may be closed after it returns, and the
  /// flusher used for another file.
  int stop();

 private:
  const FileCalls& calls_;
  // Each item a file descriptor to flush; one waits at most, since a flush takes every byte
  // written before it.
  std::unique_ptr<BackgroundQueue<int>> flushes_;
  bool started_ = false;        // a thread was asked for, whether or not it could start
  int error_ = 0;               // the thread's until it is stopped
  std::uint64_t notified_ = 0;  // what the write-back was last started up to
};

}  // namespace pathwrangle
