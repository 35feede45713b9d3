#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/file_calls.h"
#include "platform/file_lock.h"

namespace pathwrangle {

/// What stands at a path that output is to go to, and so how it is written there.
struct OutputTarget {
  enum class Kind {
    kReplace,       ///< a plain file, or nothing: replaced whole at `path`, atomically
    kWriteThrough,  ///< a character device, a FIFO or a socket: opened and written as it is
    kRefused,       ///< a folder, a block device or anything else: not written at all
  };
  Kind kind = Kind::kReplace;
  /// kReplace: the name to replace, every symbolic link followed, so a link stays a link;
  /// kWriteThrough: the name to open.
  std::string path;
  /// kReplace: a plain file is there now, whose mode, owner and group follow.
  bool existing = false;
  mode_t mode = 0;  ///< permission bits, set-ID and sticky bits of the existing file
  uid_t owner = 0;
  gid_t group = 0;
  /// kRefused: why, naming the path as given.
  std::string why;
};

/// Looks at `path` without opening it: what it is, and with symbolic links (a chain of them,
/// one that names a missing file included) followed, what they lead to. A path that cannot be
/// looked at (a missing folder, no search permission) is kReplace at the path as given, so
/// that writing it reports why it fails.
OutputTarget examineOutput(const std::string& path);

/// An output whose kind decides how it is written (see examineOutput): a plain file is
/// replaced through an AtomicFile and keeps its permission bits, and its owner and group as
/// far as the process may set them (hard links to it keep the old content under their other
/// names); a device, FIFO or socket is opened and written through, nothing renamed over it.
/// Errors name the path and give the system's reason.
class OutputFile {
 public:
  /// Writes through `calls`, which must outlive the object.
  explicit OutputFile(const FileCalls& calls = systemFileCalls()) : calls_(calls), file_(calls) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// Has `open` take the lock of FileLock on a plain file it replaces, waiting for any other run
  /// that holds it, and keep it until the file is in place: runs that write one file take
  /// turns. A file that cannot be opened to be locked is written as ever, without the lock.
  void lockWhileWriting() { lockWhileWriting_ = true; }

  /// Tells that the caller holds the lock of the file to be replaced (see FileLock), taken when
  /// the file was `identity`: it is not locked again, and it is replaced only if it is still
  /// that file (see AtomicFile::replaceOnlyIf). Before open.
  void lockedByCaller(const FileIdentity& identity) { heldAs_ = identity; }

  /// Opens the output at `path` (a FIFO waits for its reader here). False, with `*error` set,
  /// when it cannot, or when examineOutput refuses it.
  bool open(const std::string& path, std::string* error);

  /// Appends `data`. False, with `*error` set, when the write fails.
  bool write(std::string_view data, std::string* error);

  /// Puts the file in place (see AtomicFile::commit), or closes what was written through.
  /// False, with `*error` set, when that fails.
  bool commit(std::string* error);

 private:
  const FileCalls& calls_;
  AtomicFile file_;
  int through_ = -1;  // the descriptor written through, or -1 when replacing
  std::string path_;
  bool lockWhileWriting_ = false;
  std::optional<FileIdentity> heldAs_;
  FileLock lock_;  // released once the file is in place, or the object is gone
};

/// Writes `content` to `path` through an OutputFile. False, with `*error` set, on failure.
bool writeOutputFile(const std::string& path, std::string_view content, std::string* error);

}  // namespace pathwrangle
