#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/background_flush.h"
#include "platform/file_calls.h"

namespace pathwrangle {

/// A file that appears at its path whole or not at all: until a successful commit, an
/// existing file at the target path is untouched, and on any failure, or when the object is
/// destroyed without a successful commit, nothing of the new file is left.
///
/// Errors name the target path and give the system's reason.
///
/// The content goes to a new temporary file in the target's directory (created exclusively,
/// under an unguessable name, with the mode a new file gets: 0666 less the umask, unless
/// setMode says otherwise); `commit` flushes it to disk and renames it over the target. A
/// large file is flushed in the background as it grows (see BackgroundFlusher).
class AtomicFile {
 public:
  /// Writes through `calls`, which must outlive the object.
  explicit AtomicFile(const FileCalls& calls = systemFileCalls())
      : calls_(calls), flusher_(calls) {}
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  /// Creates the temporary file for `targetPath`. False, with `*error` set, when it cannot.
  bool open(const std::string& targetPath, std::string* error);

  /// Appends `data` to the temporary file. False, with `*error` set, when the write fails;
  /// the temporary file is then already removed.
  bool write(std::string_view data, std::string* error);

  /// Gives the temporary file the permission bits `mode` (after open). False, with `*error`
  /// set, when it cannot; the temporary file is then already removed.
  bool setMode(mode_t mode, std::string* error);

  /// Gives the temporary file the owner and group given (after open, before setMode, since a
  /// change of owner clears set-ID bits), or the group alone, or neither, as far as the
  /// process may: a refusal (EPERM) leaves what the system gave. False, with `*error` set,
  /// when the call fails otherwise; the temporary file is then already removed.
  bool setOwner(uid_t owner, gid_t group, std::string* error);

  /// Flushes, closes and renames the temporary file over the target, then syncs the target's
  /// folder so that the rename lasts (a folder that cannot be synced does not fail the commit:
  /// the new content is in place by then). False, with `*error` set, when any step before the
  /// rename's end fails; the temporary file is then removed.
  bool commit(std::string* error);

 private:
  void discard();

  const FileCalls& calls_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::uint64_t written_ = 0;  // bytes written so far
  BackgroundFlusher flusher_;
};

/// Has SIGHUP, SIGINT, SIGPIPE and SIGTERM remove the temporary file of the AtomicFile in
/// progress, if any, before they end the process as they would have. A temporary file is
/// known to the handler from the moment it exists, so no signal leaves one behind, provided
/// the signals are taken on the thread that writes the file (other threads block them).
void removeTemporaryFileOnSignals();

/// Writes `content` to `path` through an AtomicFile. False, with `*error` set, on failure.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error);

}  // namespace pathwrangle
