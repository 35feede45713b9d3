// The calls of FileCalls on Linux, with its write-back hint, random-byte call and files that get
// their name only when they are whole.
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

// The name of an open file in /proc, through which one who may not link by descriptor alone
// (which takes CAP_DAC_READ_SEARCH) gives it a name.
void procName(int fd, char (&name)[32]) {
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
}

int openUnnamed(const char* directory, mode_t mode) {
  const int fd = ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // Without /proc only root could name it: say so now, while a named file can still be made.
  char name[32];
  procName(fd, name);
  if (::geteuid() != 0 && ::access(name, F_OK) != 0) {
    ::close(fd);
    return errno = EOPNOTSUPP, -1;
  }
  return fd;
}

int nameUnnamed(int fd, const char* path) {
  char name[32];
  procName(fd, name);
  if (::linkat(AT_FDCWD, name, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return -1;
  return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

}  // namespace

const FileCalls& systemFileCalls() {
  static const FileCalls calls{openFile,  ::write,     ::fsync,    ::fdatasync, ::close,
                               ::rename,  ::unlink,    ::fchmod,   ::fchown,    startWriteBack,
                               getRandom, openUnnamed, nameUnnamed};
  return calls;
}

}  // namespace pathwrangle
