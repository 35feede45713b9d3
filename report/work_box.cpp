#include "report/work_box.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/modal_state.h"
#include "platform/background_blocks.h"
#include "platform/file_range.h"
#include "platform/line_splitter.h"
#include "platform/utf8.h"
#include "report/line_records.h"
#include "report/within_check.h"
#include "rewrite/literal_motion.h"
#include "rewrite/word_edits.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// Bytes that grow at their end without being cleared first: a record claims the room of the
// longest one, and clearing that much for every line would cost more than writing it.
class RecordBytes {
 public:
  // Room for `most` bytes at the end.
  char* room(std::size_t most) {
    if (size_ + most > capacity_) grow(size_ + most);
    return data_.get() + size_;
  }
  // Ends the bytes written from room()'s pointer at `end`.
  void advance(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  void grow(std::size_t least) {
    const std::size_t capacity = std::max({least, 2 * capacity_, std::size_t{64} << 10});
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A piece of the file, parsed: the records of its lines of words, with the modes each line
// names but not those in force, which only the lines before it tell.
struct ParsedPiece {
  RecordBytes records;      // each the line's number within the piece, then its LineRecordWriter's
  std::uint64_t lines = 0;  // the pieces between line breaks it holds
  bool failed = false;
  bool ready = false;
};

// Parses the `index`th piece of `file`, of `pieces` of `pieceBytes` bytes each (about), as
// the rewriting reads it: with `keep`, its bytes as they are, whatever their encoding.
// `*text` is the room the piece is read into, kept from piece to piece.
void parsePiece(const FileRanges& file, std::uint64_t pieceBytes, bool keep, std::uint64_t index,
                std::uint64_t pieces, std::string* text, ParsedPiece* parsed) {
  const std::uint64_t begin = file.lineStartFrom(index * pieceBytes);
  const std::uint64_t end =
      index + 1 == pieces ? file.size() : file.lineStartFrom((index + 1) * pieceBytes);
  text->clear();
  if (begin > file.size() || end > file.size() ||
      (end > begin && !file.read(begin, static_cast<std::size_t>(end - begin), text)) ||
      (!keep && firstInvalidUtf8(*text) != std::string_view::npos)) {
    parsed->failed = true;
    return;
  }
  std::string_view rest(*text);
  if (begin == 0 && !keep && rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  const bool last = end == file.size();  // its final piece is the file's
  CodeLineReader reader;
  GCodeArray record;
  PlacedWords placed;
  LineRecordWriter writer;
  LineFacts facts;
  WordValues values;
  LineSplitter lines(rest, keep);
  std::string_view line;
  std::uint32_t number = 0;
  while (lines.next(&line)) {
    // A piece's own final text is empty, but the file's may be the closing line of an earlier
    // run, which the rewriting drops.
    if (lines.atFinalPiece() && (line.empty() || (last && line == messages::kClosingLine))) break;
    ++number;
    CodeLine code = withLiteralMotion(reader.read(line, &record), line, &placed, &record);
    facts = LineFacts{};
    values.clear();
    if (code.mark >= 0) {
      // A routine begins or ends here: the modes followed in order take the mark.
      facts.mark = code.mark;
    } else if (code.kind != LineKind::kWords || record.count() == 0) {
      continue;
    } else {
      do {
        facts.add(record);
        values.add(record);
      } while (CodeLineReader::readMoreWords(&code, &record));
    }
    char* const at = parsed->records.room(sizeof number + LineRecordWriter::kLongest);
    std::memcpy(at, &number, sizeof number);
    parsed->records.advance(writer.write(at + sizeof number, LineRole{}, facts, values));
  }
  parsed->lines = number;
}

// Hands the pieces of a file to threads to parse, and back in order.
class PieceParsers {
 public:
  // `threads` is the run's count: the caller's thread is one of them, and parses itself what
  // no other takes.
  PieceParsers(const FileRanges& file, std::uint64_t pieceBytes, bool keep, std::uint64_t pieces,
               unsigned threads)
      : file_(file), pieceBytes_(pieceBytes), keep_(keep), pieces_(pieces), parsed_(pieces) {
    const auto wanted =
        static_cast<unsigned>(std::min<std::uint64_t>(std::max(threads, 1u) - 1, 8));
    // The pieces parsed ahead are what the reading holds in memory.
    ahead_ = wanted + 2;
    for (unsigned i = 0; i < wanted && i < pieces_; ++i) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // the caller parses what no thread takes
      }
    }
  }
  ~PieceParsers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  PieceParsers(const PieceParsers&) = delete;
  PieceParsers& operator=(const PieceParsers&) = delete;

  // Takes back the records of a piece followed, to hold the records of one parsed later: the
  // memory of the reading stays that of the pieces in hand, each allocated once.
  void giveBack(RecordBytes records) {
    records.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(records));
  }

  // The `index`th piece, parsed, once the ones before it have been taken.
  ParsedPiece take(std::uint64_t index) {
    if (threads_.empty()) {
      ParsedPiece piece;
      parsePiece(file_, pieceBytes_, keep_, index, pieces_, &text_, &piece);
      return piece;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return parsed_[index].ready; });
    ParsedPiece piece = std::move(parsed_[index]);
    parsed_[index] = ParsedPiece{};
    taken_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return piece;
  }

 private:
  void work() {
    std::string text;
    for (;;) {
      std::uint64_t index;
      ParsedPiece piece;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock,
                      [&] { return stopping_ || next_ >= pieces_ || next_ < taken_ + ahead_; });
        if (stopping_ || next_ >= pieces_) return;
        index = next_++;
        if (!spare_.empty()) {
          piece.records = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      parsePiece(file_, pieceBytes_, keep_, index, pieces_, &text, &piece);
      piece.ready = true;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        parsed_[index] = std::move(piece);
      }
      changed_.notify_all();
    }
  }

  const FileRanges& file_;
  std::uint64_t pieceBytes_;
  bool keep_;
  std::uint64_t pieces_;
  std::uint64_t ahead_ = 2;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ParsedPiece> parsed_;  // guarded by mutex_
  std::uint64_t next_ = 0;           // guarded: the next piece for a thread to parse
  std::uint64_t taken_ = 0;          // guarded: the pieces the caller has taken
  bool stopping_ = false;            // guarded
  std::vector<RecordBytes> spare_;   // guarded: records given back, for reuse
  std::string text_;                 // the room of the pieces the caller parses itself
  std::vector<std::thread> threads_;
};

}  // namespace

const Box& ResultBoxes::workBox() const { return boxes.workBox(sawE); }

namespace {

// Follows the lines of words of the file at `path`, calling `follow` with each line's number,
// modes and values (as the input has them), in order; false when the file cannot be read.
template <typename Follow>
bool followLines(const std::string& path, bool keepBytes, std::uint64_t pieceBytes,
                 unsigned threads, Follow&& follow) {
  FileRanges file;
  if (!file.open(path)) return false;
  pieceBytes = std::max<std::uint64_t>(1, pieceBytes);
  const std::uint64_t pieces =
      std::max<std::uint64_t>(1, (file.size() + pieceBytes - 1) / pieceBytes);
  PieceParsers parsers(file, pieceBytes, keepBytes, pieces, threads);
  ModalState state;
  std::uint64_t before = 0;  // the lines of the pieces before
  for (std::uint64_t index = 0; index < pieces; ++index) {
    ParsedPiece piece = parsers.take(index);
    if (piece.failed) return false;
    LineRecordReader records;
    const char* at = piece.records.data();
    const char* const end = at + piece.records.size();
    while (at < end) {
      std::uint32_t number;
      std::memcpy(&number, at, sizeof number);
      at = records.read(at + sizeof number);
      follow(before + number, state.enter(records.facts()), records.facts(), records.values());
    }
    before += piece.lines;
    parsers.giveBack(std::move(piece.records));
  }
  return true;
}

}  // namespace

std::optional<ResultBoxes> measureResult(const std::string& path, const Offsets& offsets,
                                         const ScaleFactors& factors, bool keepBytes,
                                         unsigned threads, std::uint64_t pieceBytes) {
  // The lines are edited, simulated and tallied on a thread of their own, while the caller
  // goes on following the modes of the pieces parsed.
  struct alignas(64) Tally {
    Tally(const Offsets& offsets, const ScaleFactors& factors) : edits(offsets, factors) {}
    WordEdits edits;
    MoveTally moves;
    LineRecordReader records;
  } tallied(offsets, factors);
  BackgroundBlocks blocks({[&tallied](std::string_view block) {
    for (const char* at = block.data(); at < block.data() + block.size();) {
      at = tallied.records.read(at);
      LineRole role = tallied.records.role();
      tallied.edits.apply(&role, tallied.records.facts(), tallied.records.mutableValues());
      tallied.moves.line(role, tallied.records.facts(), tallied.records.values());
    }
  }});
  LineRecordWriter writer;
  const bool read = followLines(
      path, keepBytes, pieceBytes, threads,
      [&](std::uint64_t, const LineRole& role, const LineFacts& facts, const WordValues& values) {
        blocks.advance(writer.write(blocks.claim(LineRecordWriter::kLongest), role, facts, values));
      });
  blocks.finish();
  if (!read) return std::nullopt;
  const MoveTally& tally = tallied.moves;
  ResultBoxes result;
  result.boxes = tally.boxes();
  result.sawE = tally.sawE();
  result.inches = tally.simulator().usedInches() && !tally.simulator().usedMillimetres();
  return result;
}

std::optional<std::string> checkResult(const std::string& path, const Offsets& offsets,
                                       const ScaleFactors& factors, const WithinBox& box,
                                       bool keepBytes, unsigned threads,
                                       std::uint64_t pieceBytes) {
  WithinCheck check(box);
  WordEdits edits(offsets, factors);
  WordValues edited;
  const bool read = followLines(path, keepBytes, pieceBytes, threads,
                                [&](std::uint64_t number, const LineRole& role,
                                    const LineFacts& facts, const WordValues& values) {
                                  edited = values;
                                  LineRole mapped = role;
                                  edits.apply(&mapped, facts, &edited);
                                  check.line(number, mapped, facts, edited);
                                });
  if (!read) return std::nullopt;
  return check.leaving();
}

}  // namespace pathwrangle
