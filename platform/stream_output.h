#pragma once

#include <string>
#include <string_view>

namespace pathwrangle {

/// Writes to an open file descriptor that the object does not own, such as standard output,
/// with no temporary file: what is written is there at once.
class StreamOutput {
 public:
  /// `name` names the stream in error messages.
  StreamOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  /// Writes all of `data`. False, with `*error` set, when a write fails; every later call
  /// fails too.
  bool write(std::string_view data, std::string* error);

 private:
  int fd_;
  std::string name_;
  bool failed_ = false;
};

}  // namespace pathwrangle
