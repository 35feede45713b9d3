/*
 * Texts travel to the writing thread through waiting_, and their strings come back through spare_,
 * so that add() can give the caller memory to reuse. One mutex guards both, and one condition
 * variable serves both sides: add() waits for room, work() for a text or the end.
 */
#include "platform/background_writer.h"

#include <utility>

namespace pathwrangle {

// thread_ is declared last, so the members work() uses exist before it starts.
BackgroundWriter::BackgroundWriter(std::function<void(std::string_view text)> write,
                                   std::size_t queued)
    : write_(std::move(write)), queued_(queued == 0 ? 1 : queued), thread_([this] { work(); }) {}

BackgroundWriter::~BackgroundWriter() { finish(); }

void BackgroundWriter::add(std::string* text) {
  std::string reused;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < queued_; });
    waiting_.push_back(std::move(*text));
    if (!spare_.empty()) {
      reused = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  changed_.notify_all();
  *text = std::move(reused);
}

void BackgroundWriter::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (finishing_) return;
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWriter::work() {
  for (;;) {
    std::string text;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return finishing_ || !waiting_.empty(); });
      // finishing_ alone does not end the loop: texts still waiting are written first.
      if (waiting_.empty()) return;
      text = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    // The mutex is free here, so add() can queue texts during a slow write.
    write_(text);
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(text));
  }
}

}  // namespace pathwrangle
