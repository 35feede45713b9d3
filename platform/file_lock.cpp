#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pathwrangle {
namespace {

// A file replaced this many times in a row while its lock was waited for is locked as it is.
constexpr int kMostReopens = 100;

}  // namespace

FileIdentity FileIdentity::of(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
#ifdef __APPLE__
  const struct timespec& modified = info.st_mtimespec;
#else
  const struct timespec& modified = info.st_mtim;
#endif
  identity.modifiedSeconds = modified.tv_sec;
  identity.modifiedNanoseconds = modified.tv_nsec;
  return identity;
}

FileLock::~FileLock() { unlock(); }

void FileLock::unlock() {
  // Closing the last descriptor of the open file lets the next run have it.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  locked_ = false;
}

bool FileLock::lock(const std::string& path, Access access, std::string* error) {
  unlock();
  // O_NONBLOCK: what was a file when looked at may be a FIFO by now, which must not be waited on.
  const int flags =
      (access == Access::kWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for (int reopen = 0; reopen <= kMostReopens; ++reopen) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
      const int reason = errno;
      // What is missing or no file is for the reading to report, as it would be unlocked.
      struct stat info {};
      if (access != Access::kWrite || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return true;
      }
      *error = "cannot write '" + path + "': " + std::strerror(reason);
      return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return true;
    }
    fd_ = fd;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    locked_ = locked == 0;
    // The identity of the file as it is now that no other run of ours is writing it.
    struct stat now {};
    if (::fstat(fd, &info) != 0) info = {};
    identity_ = FileIdentity::of(info);
    if (!locked_ || reopen == kMostReopens || ::stat(path.c_str(), &now) != 0 ||
        (now.st_dev == info.st_dev && now.st_ino == info.st_ino)) {
      return true;
    }
    // The run before replaced the file: the lock is on one the path no longer names.
    unlock();
  }
  return true;
}

}  // namespace pathwrangle
