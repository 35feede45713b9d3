#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/blocked_signals.h"

namespace pathwrangle {
namespace {

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "cannot <what> '<path>': <reason>", the path being the target, which the user knows of.
std::string describe(const std::string& what, const std::string& path, int errorNumber) {
  return "cannot " + what + " '" + path + "': " + std::strerror(errorNumber);
}

// A short name, so that a target name near the length limit still leaves room for it.
bool randomName(const FileCalls& calls, std::string* name) {
  std::uint8_t bytes[8];
  if (!calls.randomBytes(bytes, sizeof bytes)) return false;
  char text[2 * sizeof bytes + 1];
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  }
  *name = std::string(".pathwrangle-") + text + ".tmp";
  return true;
}

// The named temporary files in progress, for the signal handler: every one of them, since
// the G-code and its picture are written at once. Fixed buffers, since a handler may only read
// memory and call async-signal-safe functions; lock-free atomics are both.
enum PendingState : int { kFree, kClaimed, kNamed };
struct PendingName {
  std::atomic<int> state{kFree};
  char path[4096];
};
constexpr int kMostPending = 8;
PendingName pending[kMostPending];
static_assert(std::atomic<int>::is_always_lock_free);

// The slot that now names `path` for the handler, or -1 when none is free or the path is too
// long to hold.
int claimPending(const std::string& path) {
  if (path.size() >= sizeof pending[0].path) return -1;
  for (int slot = 0; slot < kMostPending; ++slot) {
    int expected = kFree;
    if (pending[slot].state.compare_exchange_strong(expected, kClaimed)) {
      std::memcpy(pending[slot].path, path.c_str(), path.size() + 1);
      pending[slot].state.store(kNamed);
      return slot;
    }
  }
  return -1;
}

void releasePending(int* slot) {
  if (*slot >= 0) pending[*slot].state.store(kFree);
  *slot = -1;
}

extern "C" void removePendingAndRaise(int signal) {
  for (PendingName& name : pending) {
    if (name.state.load() == kNamed) ::unlink(name.path);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void removeTemporaryFileOnSignals() {
  for (const int signal : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) {
    struct sigaction action {};
    action.sa_handler = removePendingAndRaise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
  flusher_.stop();
  if (fd_ >= 0) {
    calls_.close(fd_);
    fd_ = -1;
  }
  unnamed_ = false;
  if (!temporary_.empty()) {
    // Removed before it is forgotten: a signal in between removes it a second time, harmlessly.
    calls_.unlink(temporary_.c_str());
    releasePending(&pendingSlot_);
    temporary_.clear();
  }
}

bool AtomicFile::open(const std::string& targetPath, std::string* error) {
  discard();
  target_ = targetPath;
  written_ = 0;
  expected_.reset();
  const std::string directory = directoryOf(targetPath);
  // A file without a name until it is whole: nothing, not even SIGKILL, leaves it behind. Where
  // there is none, the named file below says why it cannot be made, if it cannot.
  const int unnamed = calls_.openUnnamed(directory.c_str(), 0666);
  if (unnamed >= 0) {
    fd_ = unnamed;
    unnamed_ = true;
    return true;
  }
  return createNamed(
      [&](const std::string& candidate) {
        // The file and the handler's knowledge of it come into being together: a signal that
        // arrives meanwhile waits until the handler can remove it.
        const BlockedSignals held(BlockedSignals::Which::kEnding);
        // Exclusive creation never follows or reuses an existing entry; 0666 lets the umask
        // decide the mode, as for any new file.
        const int fd = calls_.open(candidate.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return errno;
        pendingSlot_ = claimPending(candidate);
        if (pendingSlot_ < 0) {
          calls_.close(fd);
          calls_.unlink(candidate.c_str());
          return ENFILE;
        }
        fd_ = fd;
        temporary_ = candidate;
        return 0;
      },
      error);
}

bool AtomicFile::createNamed(const std::function<int(const std::string&)>& make,
                             std::string* error) {
  const std::string directory = directoryOf(target_);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name;
    if (!randomName(calls_, &name)) {
      *error = describe("make a temporary name beside", target_, errno);
      return false;
    }
    const int reason = make(directory + "/" + name);
    if (reason == 0) return true;
    if (reason != EEXIST) {
      *error = describe("create a temporary file beside", target_, reason);
      return false;
    }
  }
  *error = describe("create a temporary file beside", target_, EEXIST);
  return false;
}

bool AtomicFile::write(std::string_view data, std::string* error) {
  if (fd_ < 0) {
    *error = describe("write", target_, EBADF);
    return false;
  }
  while (!data.empty()) {
    const ssize_t written = calls_.write(fd_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      *error = describe("write", target_, errno);
      discard();
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
    written_ += static_cast<std::uint64_t>(written);
  }
  flusher_.wrote(fd_, written_);
  return true;
}

bool AtomicFile::setMode(mode_t mode, std::string* error) {
  if (fd_ < 0) {
    *error = describe("write", target_, EBADF);
    return false;
  }
  if (calls_.fchmod(fd_, mode) != 0) {
    *error = describe("set the permission bits of", target_, errno);
    discard();
    return false;
  }
  return true;
}

bool AtomicFile::setOwner(uid_t owner, gid_t group, std::string* error) {
  if (fd_ < 0) {
    *error = describe("write", target_, EBADF);
    return false;
  }
  // One who is not root may still give a group of their own; else the file stays theirs.
  if (calls_.fchown(fd_, owner, group) == 0) return true;
  if (errno == EPERM &&
      (calls_.fchown(fd_, static_cast<uid_t>(-1), group) == 0 || errno == EPERM)) {
    return true;
  }
  *error = describe("set the owner of", target_, errno);
  discard();
  return false;
}

bool AtomicFile::commit(std::string* error) {
  if (fd_ < 0) {
    *error = describe("write", target_, EBADF);
    return false;
  }
  // A failure of an earlier flush counts as much as one of the last: the kernel reports a
  // lost write-back only once.
  int flushError = flusher_.stop();
  if (flushError == 0 && calls_.fsync(fd_) != 0) flushError = errno;
  if (flushError != 0) {
    *error = describe("flush", target_, flushError);
    discard();
    return false;
  }
  {
    // From the moment the whole file has a name to the rename that ends that name, a signal
    // waits: the temporary name is forgotten together with the rename.
    const BlockedSignals held(BlockedSignals::Which::kEnding);
    if (unnamed_ && !giveName(error)) {
      discard();
      return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (calls_.close(fd) != 0) {
      *error = describe("write", target_, errno);
      discard();
      return false;
    }
    if (expected_ && !stillExpected(error)) {
      discard();
      return false;
    }
    if (calls_.rename(temporary_.c_str(), target_.c_str()) != 0) {
      *error = describe("replace", target_, errno);
      discard();
      return false;
    }
    releasePending(&pendingSlot_);
    temporary_.clear();
  }
  // Make the rename itself durable; the new content is already in place, so a directory that
  // cannot be synced does not undo the write.
  const int directory =
      calls_.open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory >= 0) {
    calls_.fsync(directory);
    calls_.close(directory);
  }
  return true;
}

void AtomicFile::replaceOnlyIf(const FileIdentity& identity) { expected_ = identity; }

bool AtomicFile::giveName(std::string* error) {
  return createNamed(
      [&](const std::string& candidate) {
        pendingSlot_ = claimPending(candidate);
        if (pendingSlot_ < 0) return ENFILE;
        if (calls_.nameUnnamed(fd_, candidate.c_str()) != 0) {
          const int reason = errno;
          releasePending(&pendingSlot_);
          return reason;
        }
        temporary_ = candidate;
        unnamed_ = false;
        return 0;
      },
      error);
}

bool AtomicFile::stillExpected(std::string* error) const {
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && FileIdentity::of(info) == *expected_) return true;
  *error = "cannot replace '" + target_ +
           "': it changed while it was being rewritten, so it is left as it is";
  return false;
}

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error) {
  AtomicFile file;
  return file.open(path, error) && file.write(content, error) && file.commit(error);
}

}  // namespace pathwrangle
