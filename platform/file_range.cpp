/*
 * Reads use pread, which takes its own offset and leaves the descriptor's position alone, so
 * threads can share the descriptor once open() has succeeded. lineStartFrom() searches forward
 * through read() to move an arbitrary offset to a line start.
 */
#include "platform/file_range.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace pathwrangle {

FileRanges::~FileRanges() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileRanges::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat status;
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size_ = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool FileRanges::read(std::uint64_t offset, std::size_t length, std::string* out) const {
  out->resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got =
        ::pread(fd_, out->data() + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // The file may end before `length` bytes; the resize below then drops the unfilled tail.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  out->resize(done);
  return true;
}

std::uint64_t FileRanges::lineStartFrom(std::uint64_t offset) const {
  if (offset == 0) return 0;
  constexpr std::size_t kStep = std::size_t{64} << 10;
  std::string block;
  // Starting one byte early keeps an offset that already begins a line: in "ab\ncd", 3 stays 3, 2
  // moves to 3, and 4 gives the size, 5.
  for (std::uint64_t at = offset - 1; at < size_; at += kStep) {
    if (!read(at, kStep, &block)) return static_cast<std::uint64_t>(-1);
    const std::size_t feed = std::string_view(block).find('\n');
    if (feed != std::string_view::npos) return at + feed + 1;
    if (block.size() < kStep) break;
  }
  return size_;
}

}  // namespace pathwrangle
