/*
 * Writes to descriptors that are already open, and keeps descriptors 0 to 2 occupied so that a
 * later open cannot land on them.
 */
#include "platform/stream_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pathwrangle {

bool StreamOutput::write(std::string_view data, std::string* error) {
  while (!failed_ && !data.empty()) {
    // A pipe or terminal may take fewer bytes than offered; the loop then goes on with the rest.
    const ssize_t written = ::write(fd_, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as EIO rather than retried for ever.
    if (written <= 0) {
      *error = "cannot write " + name_ + ": " + std::strerror(written < 0 ? errno : EIO);
      failed_ = true;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return !failed_;
}

void keepStandardStreamsTaken() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, and going upwards from 0 that is normally `fd` itself;
    // dup2 covers the case where it is not.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool isStandardOutput(const std::string& path) {
  struct stat named {};
  struct stat output {};
  // Compares device and inode, so a redirected output is recognised under whatever name leads to
  // it.
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

}  // namespace pathwrangle
