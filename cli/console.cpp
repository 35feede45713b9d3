#include "cli/console.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace pathwrangle {

void Console::notice(std::string_view line) const {
  if (!quiet_) error(line);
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
