#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pathwrangle {
namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// The entry a chain of symbolic links from `path` ends at, whether or not it exists; false,
// with errno set, when the chain is too long or a link cannot be read.
bool endOfLinks(const std::string& path, std::string* end) {
  std::string name = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *end = name;
      return true;
    }
    char target[PATH_MAX];
    const ssize_t size = ::readlink(name.c_str(), target, sizeof target);
    if (size < 0) return false;
    if (static_cast<std::size_t>(size) >= sizeof target) return errno = ENAMETOOLONG, false;
    const std::string next(target, static_cast<std::size_t>(size));
    name = !next.empty() && next[0] == '/' ? next : folderOf(name) + next;
  }
  errno = ELOOP;
  return false;
}

OutputTarget refused(const std::string& path, const std::string& what) {
  OutputTarget target;
  target.kind = OutputTarget::Kind::kRefused;
  target.path = path;
  target.why = "'" + path + "' is " + what + ", not a file to write";
  return target;
}

// A Unix socket is written by connecting to it; open() cannot.
int connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return errno = ENAMETOOLONG, -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // SOCK_CLOEXEC is not everywhere; nothing is started between the two calls.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    return errno = saved, -1;
  }
  return fd;
}

std::string describe(const std::string& what, const std::string& path, int errorNumber) {
  return "cannot " + what + " '" + path + "': " + std::strerror(errorNumber);
}

}  // namespace

OutputTarget examineOutput(const std::string& path) {
  OutputTarget target;
  target.path = path;
  struct stat info {};
  // stat follows every link, those of /proc and /dev/fd too, which name no path.
  if (::stat(path.c_str(), &info) != 0) {
    const int reason = errno;
    struct stat own {};
    if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
      // A link that names nothing yet: the file is made where it points.
      if (reason != ENOENT || !endOfLinks(path, &target.path)) {
        return refused(path, std::string("a symbolic link that cannot be followed (") +
                                 std::strerror(reason == ENOENT ? errno : reason) + ")");
      }
    }
    return target;
  }
  if (S_ISREG(info.st_mode)) {
    std::string end;
    if (!endOfLinks(path, &end)) {
      return refused(path, std::string("a symbolic link that cannot be followed (") +
                               std::strerror(errno) + ")");
    }
    target.path = end;
    target.existing = true;
    target.mode = info.st_mode & 07777;
    target.owner = info.st_uid;
    target.group = info.st_gid;
    return target;
  }
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    target.kind = OutputTarget::Kind::kWriteThrough;
    return target;
  }
  if (S_ISDIR(info.st_mode)) return refused(path, "a folder");
  if (S_ISBLK(info.st_mode)) return refused(path, "a block device");
  return refused(path, "neither a file, a character device, a FIFO nor a socket");
}

OutputFile::~OutputFile() {
  if (through_ >= 0) calls_.close(through_);
}

bool OutputFile::open(const std::string& path, std::string* error) {
  if (through_ >= 0) calls_.close(through_);
  through_ = -1;
  const OutputTarget target = examineOutput(path);
  path_ = target.path;
  switch (target.kind) {
    case OutputTarget::Kind::kRefused:
      *error = target.why;
      return false;
    case OutputTarget::Kind::kWriteThrough: {
      struct stat info {};
      const int fd = ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)
                         ? connectTo(path)
                         : calls_.open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
      if (fd < 0) {
        *error = describe("open", path, errno);
        return false;
      }
      // What was looked at may have been replaced by a file since: never write into one
      // without replacing it whole.
      if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        calls_.close(fd);
        *error = describe("open", path, EEXIST);
        return false;
      }
      through_ = fd;
      return true;
    }
    case OutputTarget::Kind::kReplace:
      break;
  }
  if (lockWhileWriting_ && target.existing && !heldAs_) {
    std::string unused;
    lock_.lock(target.path, FileLock::Access::kWhatever, &unused);
  }
  if (!file_.open(target.path, error)) return false;
  if (heldAs_) file_.replaceOnlyIf(*heldAs_);
  if (!target.existing) return true;
  return file_.setOwner(target.owner, target.group, error) && file_.setMode(target.mode, error);
}

bool OutputFile::write(std::string_view data, std::string* error) {
  if (through_ < 0) return file_.write(data, error);
  while (!data.empty()) {
    const ssize_t written = calls_.write(through_, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *error = describe("write", path_, written < 0 ? errno : EIO);
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::commit(std::string* error) {
  if (through_ < 0) {
    const bool committed = file_.commit(error);
    lock_.unlock();
    return committed;
  }
  const int fd = through_;
  through_ = -1;
  if (calls_.close(fd) != 0) {
    *error = describe("write", path_, errno);
    return false;
  }
  return true;
}

bool writeOutputFile(const std::string& path, std::string_view content, std::string* error) {
  OutputFile file;
  return file.open(path, error) && file.write(content, error) && file.commit(error);
}

}  // namespace pathwrangle
