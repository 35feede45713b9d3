#include "report/work_box.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/modal_state.h"
#include "platform/background_blocks.h"
#include "platform/block_passes.h"
#include "platform/block_pieces.h"
#include "platform/line_reader.h"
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

// A block of the file, parsed: the records of its lines of words, with the modes each line
// names but not those in force, which only the lines before it tell.
struct ParsedBlock {
  RecordBytes records;      // each the line's number within the block, then its LineRecordWriter's
  std::uint64_t lines = 0;  // the pieces between line breaks it holds
};

// Parses `text` (see BlockText) as the rewriting reads it into `*parsed`.
void parseBlock(const BlockText& text, ParsedBlock* parsed) {
  parsed->records.clear();
  CodeLineReader reader;
  GCodeArray record;
  PlacedWords placed;
  LineRecordWriter writer;
  LineFacts facts;
  WordValues values;
  BlockPieces lines(text.text, text.last, text.plainBreaks);
  std::string_view line;
  std::string_view lineBreak;
  std::uint32_t number = 0;
  while (lines.next(&line, &lineBreak)) {
    // The file's final piece may be empty or the closing line of an earlier run, which the
    // rewriting drops.
    if (lines.atFinalPiece() && (line.empty() || line == messages::kClosingLine)) break;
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

// Parses the blocks of a file, which need nothing from the lines before them, and follows
// their lines' modes in order.
template <typename Follow>
class ParsePass {
 public:
  using Work = ParsedBlock;

  explicit ParsePass(Follow& follow) : follow_(follow) {}

  void run(const BlockText& text, std::uint64_t, const Work*, const std::string*,
           Work* result) const {
    parseBlock(text, result);
  }
  bool stopped() const { return false; }
  bool startsRight(const Work&) const { return true; }
  void redo(const BlockText& text, Work* work) const { parseBlock(text, work); }

  void take(const Work& work, std::uint64_t, bool) {
    LineRecordReader records;
    const char* at = work.records.data();
    const char* const end = at + work.records.size();
    while (at < end) {
      std::uint32_t number;
      std::memcpy(&number, at, sizeof number);
      at = records.read(at + sizeof number);
      follow_(before_ + number, state_.enter(records.facts()), records.facts(), records.values());
    }
    before_ += work.lines;
  }

 private:
  Follow& follow_;
  ModalState state_;
  std::uint64_t before_ = 0;  // the lines of the blocks before
};

}  // namespace

const Box& ResultBoxes::workBox() const { return boxes.workBox(sawE); }

namespace {

// Follows the lines of words of `input`, calling `follow` with each line's number, modes and
// values (as the input has them), in order; false when the input cannot be read.
template <typename Follow>
bool followLines(LineReader* input, bool keepBytes, unsigned threads, const BlockCut& cut,
                 Follow&& follow) {
  if (keepBytes) input->keepBytes();
  ParsePass<Follow> pass(follow);
  std::string error;
  return runPass(input, keepBytes, threads, cut, pass, &error);
}

// The file at `path`, open; nothing when it cannot be opened.
std::unique_ptr<LineReader> opened(const std::string& path) {
  auto input = std::make_unique<LineReader>();
  std::string error;
  if (!input->open(path, &error)) return nullptr;
  return input;
}

}  // namespace

std::optional<ResultBoxes> measureResult(const std::string& path, const Offsets& offsets,
                                         const ScaleFactors& factors, bool keepBytes,
                                         unsigned threads, const BlockCut& cut) {
  const std::unique_ptr<LineReader> input = opened(path);
  if (!input) return std::nullopt;
  return measureResult(input.get(), offsets, factors, keepBytes, threads, cut);
}

std::optional<std::string> checkResult(const std::string& path, const Offsets& offsets,
                                       const ScaleFactors& factors, const WithinBox& box,
                                       bool keepBytes, unsigned threads, const BlockCut& cut) {
  const std::unique_ptr<LineReader> input = opened(path);
  if (!input) return std::nullopt;
  return checkResult(input.get(), offsets, factors, box, keepBytes, threads, cut);
}

std::optional<ResultBoxes> measureResult(LineReader* input, const Offsets& offsets,
                                         const ScaleFactors& factors, bool keepBytes,
                                         unsigned threads, const BlockCut& cut) {
  // The lines are edited, simulated and tallied on a thread of their own, while the caller
  // goes on following the modes of the blocks parsed, but for a run on one thread. That
  // thread is one of the run's.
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
  }}, threads <= 1);
  LineRecordWriter writer;
  const bool read = followLines(
      input, keepBytes, threads <= 1 ? 1 : threads - 1, cut,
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

std::optional<std::string> checkResult(LineReader* input, const Offsets& offsets,
                                       const ScaleFactors& factors, const WithinBox& box,
                                       bool keepBytes, unsigned threads, const BlockCut& cut) {
  WithinCheck check(box);
  WordEdits edits(offsets, factors);
  WordValues edited;
  const bool read = followLines(input, keepBytes, threads, cut,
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
