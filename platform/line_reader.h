#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace pathwrangle {

/// Bytes that LineReader::nextBlock hands out. The memory is kept from block to block and never
/// cleared: filling it costs only the copy.
class ByteBlock {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

 private:
  friend class LineReader;
  // Makes room for `capacity` bytes, keeping the first size() of them.
  void reserve(std::size_t capacity);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

/// Reads a file in blocks as strict UTF-8 and hands out its pieces between line breaks, as
/// LineSplitter does for a whole text, holding only one block and the line in hand. A UTF-8
/// byte-order mark at the start of the file is not part of the text. Pipes and FIFOs are read
/// like files.
class LineReader {
 public:
  /// `blockSize` is how much is read at a time.
  explicit LineReader(std::size_t blockSize = std::size_t{1} << 20);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// Opens the file at `path`. False, with `*error` set to a description naming the path, when
  /// it cannot be opened or is a directory.
  bool open(const std::string& path, std::string* error);

  /// Opens the regular file that `first` opened by name (not standard input), from its start,
  /// without opening it by name again: the same file, whatever its name has come to mean since, read at offsets of its
  /// own, so that the two readers may be read at once. False, with `*error` set, when it
  /// cannot be taken up again.
  bool openAgain(const LineReader& first, std::string* error);

  /// The last `most` bytes of the regular file open (all of it when it is shorter), read
  /// where they are without moving the reader; empty when they cannot be read.
  std::string tail(std::size_t most) const;

  /// Reads standard input, named `name` in error messages. It is not closed at the end.
  void openStandardInput(const std::string& name);

  /// From now on, reads the bytes as they are: no UTF-8 check, a byte-order mark is part of the
  /// first piece, and pieces end only at CR LF, LF and a lone CR (see findPlainLineBreak).
  /// Call it before the first next().
  void keepBytes() { keepBytes_ = markChecked_ = true; }

  /// True when the input is a regular file (not a pipe, FIFO, terminal or device). Valid
  /// after a successful open.
  bool isRegularFile() const { return regular_; }
  /// The input's permission bits, for a regular file.
  unsigned permissions() const { return permissions_; }

  /// True when the input's first bytes are `prefix`. Reads at most that many bytes ahead of
  /// next(), before they are checked as UTF-8, so a binary file can be told apart from text
  /// that is not UTF-8. Call it before the first next().
  bool startsWith(std::string_view prefix);

  /// Stores the next piece in `*piece` (valid until the next call) and returns true. Returns
  /// false once every piece has been handed out, or when reading fails: `failed()` then tells,
  /// and `error()` describes the failure (an unreadable file, or text that is not UTF-8).
  bool next(std::string_view* piece);

  /// Hands out the input in blocks of raw bytes instead of pieces, for a caller that splits and
  /// checks them itself: stores in `*block` the bytes not handed out yet, at least `minimum` of
  /// them unless the input ends first, up to and including the last LF among them (so that a
  /// block never ends within a line, nor between a CR and its LF), or all the rest when the
  /// input ends; `*offset` is the file offset of its first byte, and `*last` tells whether the
  /// input ends with it (a last block may be empty). Returns false once the last block has
  /// been handed out, or when reading fails (failed() then tells). No UTF-8 check is made and
  /// no byte-order mark is taken off. Not to be mixed with next().
  bool nextBlock(std::size_t minimum, ByteBlock* block, std::uint64_t* offset, bool* last);

  /// The error for text that is not UTF-8 at file offset `offset`, as next() reports it.
  std::string invalidUtf8Error(std::uint64_t offset) const;

  /// True when the piece last handed out is the final one (the text after the last break).
  bool atFinalPiece() const { return finished_; }
  /// The line break that ended the piece last handed out, as read; empty after the final piece.
  std::string_view lineBreak() const {
    return std::string_view(buffer_.get() + breakStart_, breakLength_);
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool refill();
  bool fail(std::string error);
  // Reads at most `size` bytes into `data`, as read(2) does, at the reader's own offset when it
  // shares the file with another.
  ssize_t readSome(char* data, std::size_t size);

  std::string path_;
  int fd_ = -1;
  bool ownsFd_ = true;
  bool regular_ = false;
  bool positional_ = false;   // reads with pread at readAt_: the file is shared
  std::uint64_t readAt_ = 0;  // the file offset of the next read, when positional_
  unsigned permissions_ = 0;
  struct Free {
    void operator()(char* memory) const { std::free(memory); }
  };
  // Grown with realloc, which moves large blocks by remapping their pages rather than by
  // copying them, and left uninitialised, so that memory never read into is never touched.
  std::unique_ptr<char, Free> buffer_;
  std::size_t capacity_ = 0;
  std::size_t blockSize_;
  std::size_t begin_ = 0;         // start of the piece in hand
  std::size_t scanned_ = 0;       // searched for breaks up to here
  std::size_t validEnd_ = 0;      // checked as UTF-8 up to here, on a character boundary
  std::size_t end_ = 0;           // read up to here
  std::uint64_t fileOffset_ = 0;  // file offset of buffer_[0]
  bool endOfFile_ = false;
  bool finished_ = false;
  bool markChecked_ = false;
  bool keepBytes_ = false;
  std::size_t breakStart_ = 0;  // the break after the piece in hand
  std::size_t breakLength_ = 0;
  std::string error_;
  std::string carry_;              // for nextBlock: bytes read after the last block's end
  std::uint64_t blockOffset_ = 0;  // for nextBlock: file offset of the next block
  bool blocksDone_ = false;
};

}  // namespace pathwrangle
