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

/// Has the descriptors 0, 1 and 2 open, each closed one on /dev/null opened the other way,
/// so that reading or writing it still fails as on a closed descriptor, while no file the run
/// opens later takes its number and receives what is meant for the stream.
void keepStandardStreamsTaken();

/// True when `path` is the file that standard output is (/dev/stdout, /dev/fd/1, or the file
/// it is redirected to).
bool isStandardOutput(const std::string& path);

}  // namespace pathwrangle
