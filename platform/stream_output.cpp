#include "platform/stream_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pathwrangle {

bool StreamOutput::write(std::string_view data, std::string* error) {
  while (!failed_ && !data.empty()) {
    const ssize_t written = ::write(fd_, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *error = "cannot write " + name_ + ": " + std::strerror(written < 0 ? errno : EIO);
      failed_ = true;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return !failed_;
}

}  // namespace pathwrangle
