/*
 * Reads a whole file into memory first, then checks it as UTF-8, and drops the byte-order mark
 * last.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/utf8.h"

namespace pathwrangle {
namespace {

std::string describe(const std::string& what, const std::string& path, int errorNumber) {
  return what + " '" + path + "': " + std::strerror(errorNumber);
}

}  // namespace

// `*text` is untouched when opening fails or the path is a directory, but may hold partial or
// invalid content after a later failure, so go by the return value.
bool readTextFile(const std::string& path, std::string* text, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = describe("cannot open", path, errno);
    return false;
  }
  struct stat info {};
  // In the failure branches the message is built before close, which may itself change errno.
  if (::fstat(fd, &info) != 0) {
    *error = describe("cannot read", path, errno);
    ::close(fd);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = describe("cannot read", path, EISDIR);
    ::close(fd);
    return false;
  }
  text->clear();
  // A regular file's size is only a hint: it can change while it is read, and pipes have none.
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    text->reserve(static_cast<std::size_t>(info.st_size) + 1);
  }
  std::size_t used = 0;
  for (;;) {
    // Keeps at least 64 KiB free for each read: the size starts at 65536 and, once that is full,
    // doubles to 131072. `used` counts the bytes really read, and the surplus is cut off after the
    // loop.
    if (text->size() - used < 65536) text->resize(std::max(text->size() * 2, used + 65536));
    const ssize_t got = ::read(fd, text->data() + used, text->size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = describe("cannot read", path, errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text->resize(used);

  const std::size_t invalid = firstInvalidUtf8(*text);
  if (invalid != std::string::npos) {
    *error = "'" + path + "' is not valid UTF-8 text (invalid byte at offset " +
             std::to_string(invalid) + ")";
    return false;
  }
  // Removed only after the check, so a reported offset counts from the start of the file, mark
  // included.
  if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
  return true;
}

}  // namespace pathwrangle
