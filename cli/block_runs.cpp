#include "cli/block_runs.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/background_writer.h"
#include "platform/block_pieces.h"
#include "platform/utf8.h"
#include "report/block_tally.h"
#include "report/edited_lines.h"
#include "report/line_record_watch.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text of a block to split into pieces: the input's checked as UTF-8 (unless bytes are
// kept) with a byte-order mark at its start taken off, as LineReader does. Sets `*invalid` to
// the offset in the block of a byte that is not UTF-8, or npos.
std::string_view piecesText(std::string_view text, bool first, bool keep, std::size_t* invalid) {
  *invalid = keep ? std::string_view::npos : firstInvalidUtf8(text);
  if (first && !keep && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The text of an input block to split into pieces, checked as UTF-8 (see piecesText).
template <typename Block>
BlockText textOf(const Block& block, bool keep, std::size_t* invalid) {
  return BlockText{piecesText(block.text.view(), block.index == 0, keep, invalid), block.index == 0,
                   block.last, keep};
}

// A line number counted from a block's first line, counted from the input's first.
std::uint64_t fromStart(std::uint64_t linesBefore, std::uint64_t line) {
  return line == 0 ? 0 : linesBefore + line;
}

struct TransformWork {
  TransformedBlock block;
  LineRecordWatch watch;         // with a picture of the lines
  PreviewFollower::Block drawn;  // the moves of its lines for the picture
  std::size_t invalid = std::string_view::npos;
};

}  // namespace

BlockCut blockCutFor(unsigned threads, bool picture) {
  BlockCut cut;
  cut.inFlight = static_cast<std::size_t>(threads) + 2;
  // A block in flight to a picture holds the moves of both paths, several times its text:
  // smaller blocks keep the memory to a few megabytes a thread.
  if (picture) cut.size = std::size_t{256} << 10;
  if (const char* forced = std::getenv("PATHWRANGLE_BLOCK_BYTES")) {
    const std::size_t bytes = std::strtoull(forced, nullptr, 10);
    if (bytes > 0) cut.first = cut.size = bytes;
  }
  return cut;
}

TransformOutcome transformInBlocks(LineReader* input, const TransformerMaker& make, bool keep,
                                   unsigned threads, const BlockCut& cut,
                                   const std::function<void(std::string_view)>& write,
                                   PreviewFollower* preview) {
  using Block = InputBlock<TransformWork>;
  TransformOutcome outcome;
  LineTransformer::Carried carried;  // what the lines taken so far leave
  std::uint64_t linesBefore = 0;
  // The output is written while the next blocks are read.
  BackgroundWriter writer(write, 4);
  // After a refused line the blocks are only checked, so that a file that cannot be read is
  // reported as such.
  std::atomic<bool> refused{false};
  const auto work = [&](Block& block, const Block* first) {
    block.result.drawn.prepared = false;
    const BlockText text = textOf(block, keep, &block.result.invalid);
    if (block.result.invalid != std::string_view::npos || refused) return;
    LineTransformer::Carried start;
    // The lines just before the block, for where the picture's machine is guessed to stand.
    LineRecordWatch before;
    const bool guessed = first != nullptr && block.index > 1;
    if (first != nullptr) {
      // The block after the first starts where the first ends; the others from a guess that
      // the lines just before them make from there.
      start = !guessed ? first->result.block.end
                       : guessCarried(make, first->result.block.end, block.recent, keep,
                                      preview ? &before : nullptr);
    }
    block.result.watch.clear();
    transformBlock(make, text, start, &block.result.block, preview ? &block.result.watch : nullptr);
    if (preview == nullptr) return;
    // A first block that could not be read leaves nothing to start from: such a block is
    // followed in order.
    const PreviewFollower::Block* drawnFirst = first != nullptr ? &first->result.drawn : nullptr;
    if (drawnFirst != nullptr && !drawnFirst->prepared) return;
    // A turn's position: where the first block left it, which the lines before are carried
    // from too.
    const PlaneFollower::Where from =
        first != nullptr ? first->result.block.end.where : PlaneFollower::Where{};
    preview->prepare(block.result.watch.records(), drawnFirst,
                     guessed ? &before.records() : nullptr, block.index, from, &block.result.drawn);
  };
  const auto take = [&](Block& block) {
    if (block.result.invalid != std::string_view::npos) {
      outcome.readError = input->invalidUtf8Error(block.offset + block.result.invalid);
      return false;
    }
    if (outcome.refusedLine != 0) return true;
    TransformedBlock& done = block.result.block;
    bool remade = false;
    if (block.index > 0 && !(done.start == carried)) {
      std::size_t invalid = 0;
      block.result.watch.clear();
      transformBlock(make, textOf(block, keep, &invalid), carried, &done,
                     preview ? &block.result.watch : nullptr);
      remade = true;
    }
    carried = done.end;
    TransformStats& stats = outcome.stats;
    stats.negativeDirectionalValues += done.stats.negativeDirectionalValues;
    if (stats.firstNegativeDirectionalLine == 0) {
      stats.firstNegativeDirectionalLine =
          fromStart(linesBefore, done.stats.firstNegativeDirectionalLine);
    }
    if (stats.firstUnchangedParameterLine == 0) {
      stats.firstUnchangedParameterLine =
          fromStart(linesBefore, done.stats.firstUnchangedParameterLine);
    }
    stats.unchangedParameterLines += done.stats.unchangedParameterLines;
    stats.wrappedWords += done.stats.wrappedWords;
    if (stats.firstNurbsLine == 0) {
      stats.firstNurbsLine = fromStart(linesBefore, done.stats.firstNurbsLine);
    }
    stats.sawExtrusion = stats.sawExtrusion || done.stats.sawExtrusion;
    stats.addRoutines(done.stats, linesBefore);
    stats.sawCutting = stats.sawCutting || done.stats.sawCutting;
    if (done.refusedLine != 0) {
      outcome.refusedLine = linesBefore + done.refusedLine;
      outcome.refusal = done.refusal;
      refused = true;
      return true;
    }
    linesBefore += done.lines;
    if (preview) {
      preview->add(block.result.watch.records(), &block.result.drawn, remade, done.start.where);
    }
    writer.add(&done.output);
    return true;
  };
  if (!runOrderedBlocks<TransformWork>(input, cut, threads, work, take)) {
    outcome.readError = input->error();
  }
  writer.finish();
  return outcome;
}

namespace {

struct MeasureWork {
  std::optional<BoundsMeter> meter;
  LineRole start;
  std::size_t invalid = std::string_view::npos;
};

void measureBlock(const BlockText& text, const LineRole* start, MeasureWork* result) {
  result->meter.emplace();
  if (start != nullptr) result->meter->resume(*start);
  result->start = result->meter->modes();
  BlockPieces pieces(text.text, text.last, text.plainBreaks);
  std::string_view piece;
  std::string_view lineBreak;
  while (pieces.next(&piece, &lineBreak)) result->meter->addLine(piece);
}

}  // namespace

bool measureInBlocks(LineReader* input, bool keep, unsigned threads, const BlockCut& cut,
                     BoundsMeter* meter, std::string* readError) {
  using Block = InputBlock<MeasureWork>;
  const auto work = [&](Block& block, const Block* first) {
    const BlockText text = textOf(block, keep, &block.result.invalid);
    if (block.result.invalid != std::string_view::npos) return;
    if (first == nullptr) {
      measureBlock(text, nullptr, &block.result);
      return;
    }
    if (!first->result.meter) return;
    LineRole start = first->result.meter->modes();
    if (block.index > 1) {
      BoundsMeter guess;
      guess.resume(start);
      BlockPieces pieces(block.recent, false, keep);
      std::string_view piece;
      std::string_view lineBreak;
      while (pieces.next(&piece, &lineBreak)) guess.addLine(piece);
      start = guess.modes();
    }
    measureBlock(text, &start, &block.result);
  };
  const auto take = [&](Block& block) {
    if (block.result.invalid != std::string_view::npos) {
      *readError = input->invalidUtf8Error(block.offset + block.result.invalid);
      return false;
    }
    if (block.index > 0 && !(block.result.start == meter->modes())) {
      std::size_t invalid = 0;
      const LineRole start = meter->modes();
      measureBlock(textOf(block, keep, &invalid), &start, &block.result);
    }
    meter->append(*block.result.meter);
    return true;
  };
  if (!runOrderedBlocks<MeasureWork>(input, cut, threads, work, take)) {
    *readError = input->error();
    return false;
  }
  return readError->empty();
}

namespace {

struct ReportWork {
  RecordChunks records;
  LineCounts counts;
  JsonLines::Carried start;
  JsonLines::Carried end;
  BlockTally tally;
  std::size_t invalid = std::string_view::npos;
};

// Reads the lines of `text` from `start` (as a run starts when it is null) into `*result`.
void readBlock(const BlockText& text, const JsonLines::Carried* start, ReportWork* result) {
  JsonLines lines;
  if (start != nullptr) lines.resume(*start);
  result->start = lines.carried();
  result->records.clear();
  BlockPieces pieces(text.text, text.last, text.plainBreaks);
  std::string_view piece;
  std::string_view lineBreak;
  while (pieces.next(&piece, &lineBreak)) {
    lines.addLine(piece, pieces.atFinalPiece(), &result->records);
  }
  result->counts = lines.counts();
  result->end = lines.carried();
}

}  // namespace

bool reportInBlocks(LineReader* input, bool keep, unsigned threads, const BlockCut& cut,
                    JsonReport* report, std::string* readError) {
  using Block = InputBlock<ReportWork>;
  // The report's numbers come from the words as written.
  TallyPart fresh;
  fresh.readWordsAsWritten();
  JsonLines::Carried carried;
  MotionSimulator placed;  // where the blocks taken so far leave the machine
  if (report->estimates()) fresh.keepPlanSteps();
  const auto work = [&](Block& block, const Block* first) {
    const BlockText text = textOf(block, keep, &block.result.invalid);
    if (block.result.invalid != std::string_view::npos) return;
    if (first == nullptr) {
      readBlock(text, nullptr, &block.result);
      block.result.tally.follow(block.result.records, {}, fresh, MotionSimulator());
      return;
    }
    if (first->result.tally.parts().empty()) return;  // the first block cannot be read
    // Both the modes and the place the machine is in come from the first block's end, carried
    // through the lines just before this one.
    JsonLines::Carried start = first->result.end;
    MotionSimulator from = first->result.tally.end();
    if (block.index > 1) {
      JsonLines guess;
      guess.resume(start);
      SimulatedRecords simulated(from);
      BlockPieces pieces(block.recent, false, keep);
      std::string_view piece;
      std::string_view lineBreak;
      while (pieces.next(&piece, &lineBreak)) guess.addLine(piece, false, &simulated);
      start = guess.carried();
      from = simulated.simulator();
    }
    readBlock(text, &start, &block.result);
    block.result.tally.follow(block.result.records, {}, fresh, from);
  };
  const auto take = [&](Block& block) {
    if (block.result.invalid != std::string_view::npos) {
      *readError = input->invalidUtf8Error(block.offset + block.result.invalid);
      return false;
    }
    if (block.index > 0 && !(block.result.start == carried)) {
      std::size_t invalid = 0;
      readBlock(textOf(block, keep, &invalid), &carried, &block.result);
      block.result.tally.follow(block.result.records, {}, fresh, placed);
    } else if (block.index > 0) {
      block.result.tally.followAgain(block.result.records, {}, fresh, placed);
    }
    carried = block.result.end;
    for (const MoveTally& tally : block.result.tally.parts()) report->addTally(tally);
    report->addCounts(block.result.counts);
    placed = report->simulator();
    return true;
  };
  if (!runOrderedBlocks<ReportWork>(input, cut, threads, work, take)) {
    *readError = input->error();
    return false;
  }
  return readError->empty();
}

namespace {

// A block of the file as the measure and the check of a rewriting read it, and the moves of
// its lines followed by parts of type Part (see BlockParts).
template <typename Part>
struct EditedWork {
  RecordChunks records;
  std::vector<std::uint64_t> numbers;  // of the lines recorded, from the block's first
  std::uint64_t lines = 0;
  LineRole start;
  LineRole end;
  BlockParts<Part> parts;
  std::size_t invalid = std::string_view::npos;
};

// Reads the lines of `text` from the modes `start` into `*result`, but for a final piece that
// is empty or, at the input's end, the closing line of an earlier run, which the rewriting
// drops.
template <typename Part>
void readEdited(const BlockText& text, const LineRole& start, const Offsets& offsets,
                const ScaleFactors& factors, EditedWork<Part>* result) {
  EditedLines lines(offsets, factors);
  lines.resume(start);
  result->start = start;
  result->records.clear();
  result->numbers.clear();
  result->lines = 0;
  BlockPieces pieces(text.text, text.last, text.plainBreaks);
  std::string_view piece;
  std::string_view lineBreak;
  while (pieces.next(&piece, &lineBreak)) {
    if (pieces.atFinalPiece() &&
        (piece.empty() || (text.last && piece == messages::kClosingLine))) {
      break;
    }
    ++result->lines;
    if (lines.addLine(piece, &result->records)) result->numbers.push_back(result->lines);
  }
  result->end = lines.modes();
}

// Reads `input` rewritten with `offsets` and `factors` (bytes kept with `keep`) block by
// block on `threads` threads, each block's moves followed by parts like `fresh`, which
// `take` is given in order with the number of lines before their block, until it returns
// false; the rest is still read. False when the input cannot be read.
template <typename Part, typename Take>
bool followEdited(LineReader* input, const Offsets& offsets, const ScaleFactors& factors, bool keep,
                  unsigned threads, const BlockCut& cut, const Part& fresh, const Take& take) {
  using Block = InputBlock<EditedWork<Part>>;
  LineRole carried;
  MotionSimulator placed;  // where the blocks taken so far leave the machine
  std::uint64_t linesBefore = 0;
  std::atomic<bool> taking{true};
  const auto work = [&](Block& block, const Block* first) {
    const BlockText text = textOf(block, keep, &block.result.invalid);
    if (block.result.invalid != std::string_view::npos || !taking) return;
    EditedWork<Part>& result = block.result;
    if (first == nullptr) {
      readEdited(text, LineRole{}, offsets, factors, &result);
      result.parts.follow(result.records, result.numbers, fresh, MotionSimulator());
      return;
    }
    if (first->result.parts.parts().empty()) return;  // the first block cannot be read
    // The modes and the place the machine is in come from the first block's end, carried
    // through the lines just before this one.
    LineRole start = first->result.end;
    MotionSimulator from = first->result.parts.end();
    if (block.index > 1) {
      EditedLines guess(offsets, factors);
      guess.resume(start);
      SimulatedRecords simulated(from);
      BlockPieces pieces(block.recent, false, keep);
      std::string_view piece;
      std::string_view lineBreak;
      while (pieces.next(&piece, &lineBreak)) guess.addLine(piece, &simulated);
      start = guess.modes();
      from = simulated.simulator();
    }
    readEdited(text, start, offsets, factors, &result);
    result.parts.follow(result.records, result.numbers, fresh, from);
  };
  bool failed = false;
  const auto inOrder = [&](Block& block) {
    if (block.result.invalid != std::string_view::npos) {
      failed = true;
      return false;
    }
    if (!taking) return true;
    EditedWork<Part>& result = block.result;
    if (block.index > 0 && !(result.start == carried)) {
      std::size_t invalid = 0;
      readEdited(textOf(block, keep, &invalid), carried, offsets, factors, &result);
      result.parts.follow(result.records, result.numbers, fresh, placed);
    } else if (block.index > 0) {
      result.parts.followAgain(result.records, result.numbers, fresh, placed);
    }
    carried = result.end;
    placed = result.parts.end();
    if (!take(result.parts.parts(), linesBefore)) taking = false;
    linesBefore += result.lines;
    return true;
  };
  return runOrderedBlocks<EditedWork<Part>>(input, cut, threads, work, inOrder) && !failed;
}

}  // namespace

std::optional<ResultBoxes> measureRewrittenInBlocks(LineReader* input, const Offsets& offsets,
                                                    const ScaleFactors& factors, bool keep,
                                                    unsigned threads, const BlockCut& cut) {
  MoveTally total;
  const bool read = followEdited(input, offsets, factors, keep, threads, cut, TallyPart(),
                                 [&](const std::vector<TallyPart>& parts, std::uint64_t) {
                                   for (const TallyPart& part : parts) total.append(part);
                                   return true;
                                 });
  if (!read) return std::nullopt;
  ResultBoxes result;
  result.boxes = total.boxes();
  result.sawE = total.sawE();
  result.inches = total.simulator().usedInches() && !total.simulator().usedMillimetres();
  return result;
}

std::optional<std::string> checkRewrittenInBlocks(LineReader* input, const Offsets& offsets,
                                                  const ScaleFactors& factors, const WithinBox& box,
                                                  bool keep, unsigned threads,
                                                  const BlockCut& cut) {
  std::string leaving;
  const bool read = followEdited(input, offsets, factors, keep, threads, cut, CheckPart(box),
                                 [&](const std::vector<CheckPart>& parts, std::uint64_t before) {
                                   for (const CheckPart& part : parts) {
                                     if (part.fits()) continue;
                                     CheckPart left = part;
                                     left.numberFrom(before);
                                     leaving = left.leaving();
                                     return false;
                                   }
                                   return true;
                                 });
  if (!read) return std::nullopt;
  return leaving;
}

}  // namespace pathwrangle
