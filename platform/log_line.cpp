/*
 * Stamps a message with local time and process id, then flushes it out as one line.
 */
#include "platform/log_line.h"

#include <unistd.h>

#include <ctime>

namespace pathwrangle {

void logLine(std::string_view program, std::string_view message, std::FILE* stream) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // The precisions bound views that need no terminating NUL; 45,600,000 ns prints as 045.
  std::fprintf(stream, "%s.%03ld %.*s[%ld] %.*s\n", stamp, now.tv_nsec / 1'000'000L,
               static_cast<int>(program.size()), program.data(), static_cast<long>(::getpid()),
               static_cast<int>(message.size()), message.data());
  std::fflush(stream);
}

}  // namespace pathwrangle
