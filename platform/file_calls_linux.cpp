// The calls of FileCalls on Linux, with its write-back hint and random-byte call.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/file_calls.h"

namespace pathwrangle {
namespace {

// The system's open is variadic, so its address does not fit the table's three-argument pointer.
int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

void startWriteBack(int fd, off_t offset, off_t length) {
  ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

bool getRandom(void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked, or be interrupted by a signal, so each call goes
  // on after the bytes already filled.
  while (filled < size) {
    const ssize_t got = ::getrandom(bytes + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

const FileCalls& systemFileCalls() {
  // The entries are matched to the fields of FileCalls by position. Neighbours such as fsync and
  // fdatasync have the same type, so swapping them would still compile.
  static const FileCalls calls{openFile, ::write,  ::fsync,  ::fdatasync,    ::close,  ::rename,
                               ::unlink, ::fchmod, ::fchown, startWriteBack, getRandom};
  return calls;
}

}  // namespace pathwrangle
