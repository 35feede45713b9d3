// The calls of FileCalls from POSIX alone, for systems other than Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_calls.h"

namespace pathwrangle {
namespace {

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Not every system declares fdatasync; fsync flushes at least as much.
int flushData(int fd) { return ::fsync(fd); }

void noWriteBackHint(int, off_t, off_t) {}

bool readRandom(void* data, std::size_t size) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(fd, bytes + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return filled == size;
}

// No file without a name: the named temporary file it falls back to is all POSIX has.
int noUnnamedFile(const char*, mode_t) { return errno = EOPNOTSUPP, -1; }
int noName(int, const char*) { return errno = EOPNOTSUPP, -1; }

}  // namespace

const FileCalls& systemFileCalls() {
  static const FileCalls calls{openFile,   ::write,       ::fsync,  flushData, ::close,
                               ::rename,   ::unlink,      ::fchmod, ::fchown,  noWriteBackHint,
                               readRandom, noUnnamedFile, noName};
  return calls;
}

}  // namespace pathwrangle
