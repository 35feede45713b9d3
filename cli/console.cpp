#include "cli/console.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace pathwrangle {

void Console::notice(std::string_view line) const {
  if (!quiet_) error(line);
}

void Console::noticeRepeatedly(std::string_view line, std::uint64_t times) const {
  if (quiet_ || times == 0) return;
  constexpr std::uint64_t kCopies = 1024;
  std::string block;
  block.reserve((line.size() + 1) * kCopies);
  for (std::uint64_t i = 0; i < std::min(times, kCopies); ++i) {
    block.append(line);
    block.push_back('\n');
  }
  for (; times >= kCopies; times -= kCopies) std::fwrite(block.data(), 1, block.size(), stream_);
  std::fwrite(block.data(), 1, times * (line.size() + 1), stream_);
}

void Console::error(std::string_view line) const {
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fputc('\n', stream_);
}

namespace {

int firstReportFailure = 0;

}  // namespace

void Console::report(std::string_view text) const {
  if (std::fwrite(text.data(), 1, text.size(), stream_) < text.size() && firstReportFailure == 0) {
    firstReportFailure = errno != 0 ? errno : EIO;
  }
}

int Console::reportFailure() { return firstReportFailure; }

}  // namespace pathwrangle
