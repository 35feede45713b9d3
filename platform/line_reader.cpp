#include "platform/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/line_splitter.h"
#include "platform/utf8.h"

namespace pathwrangle {
namespace {

std::string describe(const std::string& what, const std::string& path, int errorNumber) {
  return what + " '" + path + "': " + std::strerror(errorNumber);
}

// The length of the longest prefix of [data, data + size) that ends on a character boundary,
// when the text may go on after it: a sequence cut at the end is left for the next block.
std::size_t completePrefix(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const unsigned char byte = bytes[size - back];
    if (byte < 0x80) return size - back + 1;
    if (byte >= 0xC0) {
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      return length <= back ? size - back + length : size - back;
    }
  }
  // Only continuation bytes at the end: let the check find what is wrong with them.
  return size;
}

}  // namespace

LineReader::LineReader(std::size_t blockSize) : blockSize_(blockSize < 16 ? 16 : blockSize) {}

LineReader::~LineReader() {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
}

void LineReader::openStandardInput(const std::string& name) {
  path_ = name;
  fd_ = STDIN_FILENO;
  ownsFd_ = false;
  struct stat info {};
  regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

bool LineReader::startsWith(std::string_view prefix) {
  // Raw bytes go where refill() would put them; it checks them as UTF-8 from validEnd_ on.
  if (capacity_ < std::max(prefix.size(), blockSize_)) {
    char* larger = static_cast<char*>(std::realloc(buffer_.get(), blockSize_ + prefix.size()));
    if (larger == nullptr) return false;
    buffer_.release();
    buffer_.reset(larger);
    capacity_ = blockSize_ + prefix.size();
  }
  while (end_ < prefix.size() && fd_ >= 0) {
    const ssize_t got = readSome(buffer_.get() + end_, prefix.size() - end_);
    if (got <= 0) break;  // refill() meets the end or the error again and reports it
    end_ += static_cast<std::size_t>(got);
  }
  return end_ >= prefix.size() && std::memcmp(buffer_.get(), prefix.data(), prefix.size()) == 0;
}

bool LineReader::fail(std::string error) {
  error_ = std::move(error);
  finished_ = true;
  return false;
}

bool LineReader::open(const std::string& path, std::string* error) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = describe("cannot open", path, errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    *error = describe("cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : errno);
    return false;
  }
  regular_ = S_ISREG(info.st_mode);
  permissions_ = static_cast<unsigned>(info.st_mode) & 07777u;
  return true;
}

bool LineReader::openAgain(const LineReader& first, std::string* error) {
  path_ = first.path_;
  // Standard input may stand anywhere in its file: only a file opened by name starts at 0.
  if (first.fd_ < 0 || !first.regular_ || !first.ownsFd_) {
    *error = describe("cannot read", path_, EBADF);
    return false;
  }
  fd_ = ::fcntl(first.fd_, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    *error = describe("cannot read", path_, errno);
    return false;
  }
  regular_ = true;
  permissions_ = first.permissions_;
  positional_ = true;
  return true;
}

std::string LineReader::tail(std::size_t most) const {
  struct stat info {};
  if (fd_ < 0 || !regular_ || ::fstat(fd_, &info) != 0 || info.st_size <= 0) return "";
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t start = size > most ? size - most : 0;
  std::string bytes(static_cast<std::size_t>(size - start), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::pread(fd_, bytes.data() + filled, bytes.size() - filled,
                                static_cast<off_t>(start + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

ssize_t LineReader::readSome(char* data, std::size_t size) {
  ssize_t got;
  do {
    got = positional_ ? ::pread(fd_, data, size, static_cast<off_t>(readAt_))
                      : ::read(fd_, data, size);
  } while (got < 0 && errno == EINTR);
  if (got > 0) readAt_ += static_cast<std::uint64_t>(got);
  return got;
}

bool LineReader::refill() {
  // Keep only the piece in hand, at the front of the buffer.
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    fileOffset_ += begin_;
    scanned_ -= begin_;
    validEnd_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  // A line longer than a block is held whole: grow by half again, so that a long line costs
  // linear time.
  const std::size_t wanted = end_ + blockSize_;
  if (capacity_ < wanted) {
    const std::size_t capacity = std::max(wanted, capacity_ + capacity_ / 2);
    char* larger = static_cast<char*>(std::realloc(buffer_.get(), capacity));
    if (larger == nullptr) return fail(describe("cannot read", path_, ENOMEM));
    buffer_.release();
    buffer_.reset(larger);
    capacity_ = capacity;
  }
  const ssize_t got = readSome(buffer_.get() + end_, capacity_ - end_);
  if (got < 0) return fail(describe("cannot read", path_, errno));
  if (got == 0) endOfFile_ = true;
  end_ += static_cast<std::size_t>(got);

  if (keepBytes_) {
    validEnd_ = end_;
    return true;
  }
  const std::size_t checkEnd =
      endOfFile_ ? end_ : validEnd_ + completePrefix(buffer_.get() + validEnd_, end_ - validEnd_);
  const std::size_t invalid =
      firstInvalidUtf8(std::string_view(buffer_.get() + validEnd_, checkEnd - validEnd_));
  if (invalid != std::string_view::npos) {
    return fail(invalidUtf8Error(fileOffset_ + validEnd_ + invalid));
  }
  validEnd_ = checkEnd;
  if (!markChecked_ && (validEnd_ > 0 || endOfFile_)) {
    // The first character is complete here, so a byte-order mark is all there or not at all.
    markChecked_ = true;
    if (validEnd_ >= 3 && std::memcmp(buffer_.get(), "\xEF\xBB\xBF", 3) == 0) {
      begin_ = scanned_ = 3;
    }
  }
  return true;
}

std::string LineReader::invalidUtf8Error(std::uint64_t offset) const {
  // -k reads G-code's ASCII words and passes every other byte through.
  return "'" + path_ + "' is not valid UTF-8 text (invalid byte at offset " +
         std::to_string(offset) + "): -k reads it as bytes, keeping those it does not move";
}

void ByteBlock::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
  data_ = std::move(larger);
  capacity_ = capacity;
}

bool LineReader::nextBlock(std::size_t minimum, ByteBlock* block, std::uint64_t* offset,
                           bool* last) {
  if (blocksDone_ || fd_ < 0 || failed()) return false;
  // What startsWith() read ahead comes first, then what was read after the last block's end.
  block->size_ = 0;
  block->reserve(end_ - begin_ + carry_.size());
  if (end_ > begin_) {
    std::memcpy(block->data_.get(), buffer_.get() + begin_, end_ - begin_);
    block->size_ = end_ - begin_;
    begin_ = end_;
  }
  if (!carry_.empty()) {
    std::memcpy(block->data_.get() + block->size_, carry_.data(), carry_.size());
    block->size_ += carry_.size();
    carry_.clear();
  }
  minimum = std::max<std::size_t>(minimum, 1);
  std::size_t searched = minimum - 1;  // no LF between that and the end
  std::size_t cut = std::string::npos;
  for (;;) {
    // The block ends at the first LF that leaves it `minimum` bytes long.
    if (block->size_ > searched) {
      const std::string_view bytes = block->view();
      const std::size_t found = bytes.find('\n', searched);
      if (found != std::string::npos) {
        cut = found + 1;
        break;
      }
      searched = block->size_;
    }
    if (endOfFile_) break;
    const std::size_t had = block->size_;
    // Enough for the line that ends the block, most often; a line longer than that makes the
    // block grow by half again, so that it costs linear time.
    constexpr std::size_t kLineRoom = 4096;
    block->reserve(had < minimum + kLineRoom ? minimum + kLineRoom : had + had / 2);
    const ssize_t got = readSome(block->data_.get() + had, block->capacity_ - had);
    if (got < 0) return fail(describe("cannot read", path_, errno));
    block->size_ = had + static_cast<std::size_t>(got);
    if (got == 0) endOfFile_ = true;
  }
  if (cut != std::string::npos) {
    carry_.assign(block->data_.get() + cut, block->size_ - cut);
    block->size_ = cut;
  }
  *last = endOfFile_ && carry_.empty();
  blocksDone_ = *last;
  *offset = blockOffset_;
  blockOffset_ += block->size_;
  return true;
}

bool LineReader::next(std::string_view* piece) {
  if (finished_ || fd_ < 0) return false;
  for (;;) {
    const std::string_view valid(buffer_.get(), validEnd_);
    std::size_t length = 0;
    const std::size_t found = keepBytes_ ? findPlainLineBreak(valid, scanned_, &length)
                                         : findLineBreak(valid, scanned_, &length);
    if (found != std::string_view::npos && found + 1 == valid.size() && valid[found] == '\r' &&
        !endOfFile_) {
      // A CR that ends the block may be the first half of CR LF: read on before deciding.
      scanned_ = found;
      if (!refill()) return false;
      continue;
    }
    if (found != std::string_view::npos) {
      *piece = valid.substr(begin_, found - begin_);
      begin_ = scanned_ = found + length;
      breakStart_ = found;
      breakLength_ = length;
      return true;
    }
    scanned_ = validEnd_;
    if (endOfFile_) {
      *piece = valid.substr(begin_);
      begin_ = validEnd_;
      breakLength_ = 0;
      finished_ = true;
      return true;
    }
    if (!refill()) return false;
  }
}

}  // namespace pathwrangle
