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

/// Hands texts to a writing function on a thread of its own, in the order they come, so that
/// the writing overlaps the caller's work. At most `queued` texts wait: the caller waits when
/// it is that far ahead.
class BackgroundWriter {
 public:
  BackgroundWriter(std::function<void(std::string_view text)> write, std::size_t queued);
  /// Returns once every text handed over is written.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  /// Hands over the text in `*text` to be written, and leaves in `*text` a string whose memory
  /// may be used again (its content is unspecified).
  void add(std::string* text);
  /// Returns once every text handed over is written; nothing may be added after it.
  void finish();

 private:
  void work();

  std::function<void(std::string_view text)> write_;
  std::size_t queued_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;  // guarded by mutex_
  std::vector<std::string> spare_;   // guarded by mutex_: written texts, for their memory
  bool finishing_ = false;           // guarded by mutex_
  std::thread thread_;
};

}  // namespace pathwrangle
