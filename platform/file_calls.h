#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pathwrangle {

/// The operating-system calls that output files are written with, as a table of functions:
/// the one seam between the file writers and the system, so that a test can make any one
/// call fail. Each entry behaves as the POSIX call of its name, setting errno on failure.
struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  /// Flushes the file's data (not necessarily its metadata) to disk.
  int (*fdatasync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  /// Starts writing the given range of the file back to disk without waiting for it; a hint
  /// that may do nothing.
  void (*startWriteBack)(int fd, off_t offset, off_t length);
  /// Fills `size` bytes at `data` with unpredictable bytes; false when it cannot.
  bool (*randomBytes)(void* data, std::size_t size);
  /// Creates a file without a name in `directory`, open for writing, with the mode a new file
  /// gets from `mode` and the umask: no crash, not even SIGKILL, can leave it behind. -1, with
  /// errno set, when it cannot, or when the system has no such files or could not name it.
  int (*openUnnamed)(const char* directory, mode_t mode);
  /// Gives the file of openUnnamed's `fd` the name `path`, which must not exist yet.
  int (*nameUnnamed)(int fd, const char* path);
};

/// The real calls. On Linux, write-back hints use sync_file_range, random bytes getrandom and
/// files without a name O_TMPFILE and linkat; the portable build (PATHWRANGLE_PORTABLE) gives
/// no hints, reads /dev/urandom and has no files without a name (EOPNOTSUPP).
const FileCalls& systemFileCalls();

}  // namespace pathwrangle
