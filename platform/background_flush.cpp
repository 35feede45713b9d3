#include "platform/background_flush.h"

#include <cerrno>
#include <system_error>

namespace pathwrangle {

void BackgroundFlusher::wrote(int fd, std::uint64_t written) {
  if (written - notified_ < kStep) return;
  if (!started_) {
    started_ = true;
    try {
      flushes_ = std::make_unique<BackgroundQueue<int>>(
          [this](int& file) {
            if (calls_.fdatasync(file) != 0 && error_ == 0) error_ = errno;
          },
          1);
    } catch (const std::system_error&) {
      // Without a thread the final flush does all the waiting, as it would anyway.
    }
  }
  // Write-back starts here, with no waiting; the thread waits for it and flushes the disk.
  calls_.startWriteBack(fd, static_cast<off_t>(notified_), static_cast<off_t>(written - notified_));
  notified_ = written;
  // A flush that waits already takes these bytes too.
  if (flushes_) flushes_->offer(fd);
}

int BackgroundFlusher::stop() {
  if (flushes_) {
    flushes_->finish(BackgroundQueue<int>::Waiting::kDrop);
    flushes_.reset();
  }
  // Ready for the next file.
  const int error = error_;
  started_ = false;
  notified_ = 0;
  error_ = 0;
  return error;
}

}  // namespace pathwrangle
