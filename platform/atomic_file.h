#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/background_flush.h"
#include "platform/file_calls.h"
#include "platform/file_lock.h"

namespace pathwrangle {

/// A file that appears at its path whole or not at all: until a successful commit, an
/// existing file at the target path is untouched, and on any failure, or when the object is
/// destroyed without a successful commit, nothing of the new file is left.
///
/// Errors name the target path and give the system's reason.
///
/// The content goes to a new temporary file in the target's directory, with the mode a new
/// file gets (0666 less the umask, unless setMode says otherwise): one without a name where
/// the system has them (see FileCalls::openUnnamed), so that not even SIGKILL leaves it
/// behind, else one created exclusively under an unguessable name. `commit` flushes it to disk,
/// names it there if it had no name, and renames it over the target. A large file is flushed
/// in the background as it grows (see BackgroundFlusher).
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

  /// Has `commit` replace the target only if it is still the file of `identity` (after open):
  /// one that changed meanwhile is left as it is, and the commit fails saying so.
  void replaceOnlyIf(const FileIdentity& identity);

  /// Flushes, closes and renames the temporary file over the target, then syncs the target's
  /// folder so that the rename lasts (a folder that cannot be synced does not fail the commit:
  /// the new content is in place by then). False, with `*error` set, when any step before the
  /// rename's end fails; the temporary file is then removed.
  bool commit(std::string* error);

 private:
  void discard();
  // Calls `make` with unguessable names beside the target until it takes one: `make` returns 0,
  // or the errno value of its failure, EEXIST asking for another name.
  bool createNamed(const std::function<int(const std::string&)>& make, std::string* error);
  // Links the file without a name to a temporary name beside the target, known to the handler.
  bool giveName(std::string* error);
  bool stillExpected(std::string* error) const;

  const FileCalls& calls_;
  std::string target_;
  std::string temporary_;  // the temporary file's name, once it has one
  int fd_ = -1;
  bool unnamed_ = false;       // fd_ is a file without a name yet
  int pendingSlot_ = -1;       // where the signal handler knows temporary_ from, or -1
  std::uint64_t written_ = 0;  // bytes written so far
  std::optional<FileIdentity> expected_;
  BackgroundFlusher flusher_;
};

/// Has SIGHUP, SIGINT, SIGPIPE and SIGTERM remove every named temporary file of the AtomicFiles
/// in progress, if any, before they end the process as they would have. A temporary file is
/// known to the handler from the moment it has a name, so no signal leaves one behind, provided
/// the signals are taken on the thread that writes the file (other threads block them).
void removeTemporaryFileOnSignals();

/// Writes `content` to `path` through an AtomicFile. False, with `*error` set, on failure.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error);

}  // namespace pathwrangle
