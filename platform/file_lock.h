#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>

namespace pathwrangle {

/// What tells one version of a file from another: where it lives, its size and when it was
/// last written.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::time_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;

  static FileIdentity of(const struct stat& info);
  bool operator==(const FileIdentity&) const = default;
};

/// An exclusive advisory lock (flock) on a plain file, held from `lock` until the object is
/// gone: runs of this tool that take it on the same file take turns, each waiting for the one
/// before to end. Programs that do not take it are not stopped; their changes show in the
/// identity, which a writer compares before it replaces the file.
///
/// A file replaced while the lock was waited for is opened again and locked anew, so that the
/// lock, once held, is on the file the path names.
class FileLock {
 public:
  enum class Access {
    kWrite,     ///< the caller must be allowed to write the file: refused otherwise, with why
    kWhatever,  ///< locked if it can be opened at all; else nothing is held, and no error
  };

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  /// Opens `path` and waits for the lock. False, with `*error` set ("cannot write '<path>':
  /// <reason>"), only for kWrite when a plain file stands there that cannot be opened for
  /// writing. A path that is missing or no plain file, and a system that cannot lock it, hold
  /// no lock (held() is false).
  bool lock(const std::string& path, Access access, std::string* error);

  /// Closes the file, which lets the next run have the lock.
  void unlock();

  /// True when a lock is held.
  bool held() const { return locked_; }
  /// True when a plain file was opened: its identity is known.
  bool known() const { return fd_ >= 0; }
  /// The file as it was when the lock was taken (when known()).
  const FileIdentity& identity() const { return identity_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
  FileIdentity identity_;
};

}  // namespace pathwrangle
