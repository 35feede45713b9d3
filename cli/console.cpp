#include "cli/console.h"

#include <algorithm>
#include <string>

namespace pathwrangle {

void Console::notice(std::string_view line) const {
  if (!quiet_) error(line);
}

void Console::error(std::string_view line) const {
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fputc('\n', stream_);
}

void Console::report(std::string_view text) const {
  std::fwrite(text.data(), 1, text.size(), stream_);
}

}  // namespace pathwrangle
