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
};

/// The real calls. On Linux, write-back hints use sync_file_range and random bytes getrandom;
/// the portable build (PATHWRANGLE_PORTABLE) gives no hints and reads /dev/urandom.
const FileCalls& systemFileCalls();

}  // namespace pathwrangle
