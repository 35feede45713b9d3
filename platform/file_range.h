#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pathwrangle {

/// A regular file opened for reading byte ranges at any offset, from several threads at once.
class FileRanges {
 public:
  FileRanges() = default;
  ~FileRanges();
  FileRanges(const FileRanges&) = delete;
  FileRanges& operator=(const FileRanges&) = delete;

  /// Opens the regular file at `path`; false when it cannot be opened or is no regular file.
  bool open(const std::string& path);

  /// The file's size in bytes when it was opened.
  std::uint64_t size() const { return size_; }

  /// Replaces `*out` with the bytes from `offset`, at most `length` of them (fewer at the end
  /// of the file); false when reading fails.
  bool read(std::uint64_t offset, std::size_t length, std::string* out) const;

  /// The offset just after the first line feed at or after `offset` - 1: where a piece of
  /// the file may begin without cutting a line. 0 for 0, and the size when no line feed
  /// follows; -1 cast to unsigned when reading fails.
  std::uint64_t lineStartFrom(std::uint64_t offset) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace pathwrangle
