#include "cli/block_runs.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/background_queue.h"
#include "platform/block_passes.h"
#include "platform/block_pieces.h"
#include "report/block_tally.h"
#include "report/edited_lines.h"
#include "report/line_record_watch.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// A line number counted from a block's first line, counted from the input's first.
std::uint64_t fromStart(std::uint64_t linesBefore, std::uint64_t line) {
  return line == 0 ? 0 : linesBefore + line;
}

// Calls `line` with each piece of `text` and whether it is the text's final piece.
template <typename Line>
void forEachPiece(const BlockText& text, Line&& line) {
  BlockPieces pieces(text.text, text.last, text.plainBreaks);
  std::string_view piece;
  std::string_view lineBreak;
  while (pieces.next(&piece, &lineBreak)) {
    if (!line(piece, pieces.atFinalPiece())) return;
  }
}

// The lines just before a block, to guess from.
BlockText recentText(const std::string& recent, bool keep) {
  return BlockText{recent, false, false, keep};
}

// The rewriting of an input, block by block.
class TransformPass {
 public:
  struct Work {
    TransformedBlock block;
    LineRecordWatch watch;         // with a picture of the lines
    PreviewFollower::Block drawn;  // the moves of its lines for the picture
  };

  // On one thread, the output is written on the caller's.
  TransformPass(const TransformerMaker& make, bool keep,
                const std::function<void(std::string_view)>& write, PreviewFollower* preview,
                unsigned threads)
      : make_(make), keep_(keep), preview_(preview), write_(write) {
    if (threads > 1) writer_.emplace([write](std::string& text) { write(text); }, 4);
  }

  void run(const BlockText& text, std::uint64_t index, const Work* first,
           const std::string* recent, Work* result) {
    result->drawn.prepared = false;
    if (refused_) return;
    LineTransformer::Carried start;
    // The lines just before the block, for where the picture's machine is guessed to stand.
    LineRecordWatch before;
    if (first != nullptr) {
      // The block after the first starts where the first ends; the others from a guess that
      // the lines just before them make from there.
      start = recent == nullptr ? first->block.end
                                : guessCarried(make_, first->block.end, *recent, keep_,
                                               preview_ ? &before : nullptr);
    }
    result->watch.clear();
    transformBlock(make_, text, start, &result->block, preview_ ? &result->watch : nullptr);
    if (preview_ == nullptr) return;
    // A first block that could not be read leaves nothing to start from: such a block is
    // followed in order.
    const PreviewFollower::Block* drawnFirst = first != nullptr ? &first->drawn : nullptr;
    if (drawnFirst != nullptr && !drawnFirst->prepared) return;
    // A turn's position: where the first block left it, which the lines before are carried
    // from too.
    const PlaneFollower::Where from = first != nullptr ? first->block.end.where : PlaneFollower::Where{};
    preview_->prepare(result->watch.records(), drawnFirst, recent ? &before.records() : nullptr,
                      index, from, &result->drawn);
  }

  // After a refused line the blocks are only checked, so that a file that cannot be read is
  // reported as such.
  bool stopped() const { return outcome_.refusedLine != 0; }
  bool startsRight(const Work& work) const { return work.block.start == carried_; }

  void redo(const BlockText& text, Work* work) {
    work->drawn.prepared = false;
    work->watch.clear();
    transformBlock(make_, text, carried_, &work->block, preview_ ? &work->watch : nullptr);
  }

  void take(Work& work, std::uint64_t, bool remade) {
    TransformedBlock& done = work.block;
    carried_ = done.end;
    TransformStats& stats = outcome_.stats;
    stats.negativeDirectionalValues += done.stats.negativeDirectionalValues;
    if (stats.firstNegativeDirectionalLine == 0) {
      stats.firstNegativeDirectionalLine =
          fromStart(linesBefore_, done.stats.firstNegativeDirectionalLine);
    }
    if (stats.firstUnchangedParameterLine == 0) {
      stats.firstUnchangedParameterLine =
          fromStart(linesBefore_, done.stats.firstUnchangedParameterLine);
    }
    stats.unchangedParameterLines += done.stats.unchangedParameterLines;
    stats.wrappedWords += done.stats.wrappedWords;
    if (stats.firstNurbsLine == 0) {
      stats.firstNurbsLine = fromStart(linesBefore_, done.stats.firstNurbsLine);
    }
    stats.sawExtrusion = stats.sawExtrusion || done.stats.sawExtrusion;
    stats.addRoutines(done.stats, linesBefore_);
    stats.sawCutting = stats.sawCutting || done.stats.sawCutting;
    if (done.refusedLine != 0) {
      outcome_.refusedLine = linesBefore_ + done.refusedLine;
      outcome_.refusal = done.refusal;
      refused_ = true;
      return;
    }
    linesBefore_ += done.lines;
    if (preview_) preview_->add(work.watch.records(), &work.drawn, remade, done.start.where);
    if (writer_) {
      writer_->add(&done.output);
    } else {
      write_(done.output);
    }
  }

  // Waits for the text handed to the writer to be written.
  TransformOutcome finish(std::string readError) {
    if (writer_) writer_->finish();
    outcome_.readError = std::move(readError);
    return outcome_;
  }

 private:
  const TransformerMaker& make_;
  bool keep_;
  PreviewFollower* preview_;
  TransformOutcome outcome_;
  LineTransformer::Carried carried_;  // what the lines taken so far leave
  std::uint64_t linesBefore_ = 0;
  std::atomic<bool> refused_{false};
  const std::function<void(std::string_view)>& write_;
  // The output is written while the next blocks are read.
  std::optional<BackgroundQueue<std::string>> writer_;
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
  TransformPass pass(make, keep, write, preview, threads);
  std::string readError;
  runPass(input, keep, threads, cut, pass, &readError);
  return pass.finish(std::move(readError));
}

namespace {

// The text report's measure of an input, block by block.
class MeasurePass {
 public:
  struct Work {
    std::optional<BoundsMeter> meter;
    LineRole start;
  };

  MeasurePass(bool keep, BoundsMeter* meter) : keep_(keep), meter_(meter) {}

  void run(const BlockText& text, std::uint64_t, const Work* first, const std::string* recent,
           Work* result) const {
    if (first == nullptr) {
      measure(text, nullptr, result);
      return;
    }
    if (!first->meter) return;
    LineRole start = first->meter->modes();
    if (recent != nullptr) {
      BoundsMeter guess;
      guess.resume(start);
      forEachPiece(recentText(*recent, keep_), [&](std::string_view piece, bool) {
        guess.addLine(piece);
        return true;
      });
      start = guess.modes();
    }
    measure(text, &start, result);
  }

  bool stopped() const { return false; }
  bool startsRight(const Work& work) const { return work.start == meter_->modes(); }
  void redo(const BlockText& text, Work* work) const {
    const LineRole start = meter_->modes();
    measure(text, &start, work);
  }
  void take(const Work& work, std::uint64_t, bool) { meter_->append(*work.meter); }

 private:
  static void measure(const BlockText& text, const LineRole* start, Work* result) {
    result->meter.emplace();
    if (start != nullptr) result->meter->resume(*start);
    result->start = result->meter->modes();
    forEachPiece(text, [&](std::string_view piece, bool) {
      result->meter->addLine(piece);
      return true;
    });
  }

  bool keep_;
  BoundsMeter* meter_;
};

// The JSON report of an input, block by block.
class ReportPass {
 public:
  struct Work {
    RecordChunks records;
    LineCounts counts;
    JsonLines::Carried start;
    JsonLines::Carried end;
    BlockTally tally;
  };

  ReportPass(bool keep, JsonReport* report) : keep_(keep), report_(report) {
    // The report's numbers come from the words as written.
    fresh_.readWordsAsWritten();
    if (report->estimates()) fresh_.keepPlanSteps(report->planStepsPool());
  }

  void run(const BlockText& text, std::uint64_t, const Work* first, const std::string* recent,
           Work* result) const {
    if (first == nullptr) {
      read(text, nullptr, result);
      result->tally.follow(result->records, {}, fresh_, MotionSimulator());
      return;
    }
    if (first->tally.parts().empty()) return;  // the first block cannot be read
    // Both the modes and the place the machine is in come from the first block's end, carried
    // through the lines just before this one.
    JsonLines::Carried start = first->end;
    MotionSimulator from = first->tally.end();
    if (recent != nullptr) {
      JsonLines guess;
      guess.resume(start);
      SimulatedRecords simulated(from);
      forEachPiece(recentText(*recent, keep_), [&](std::string_view piece, bool) {
        guess.addLine(piece, false, &simulated);
        return true;
      });
      start = guess.carried();
      from = simulated.simulator();
    }
    read(text, &start, result);
    result->tally.follow(result->records, {}, fresh_, from);
  }

  bool stopped() const { return false; }
  bool startsRight(const Work& work) const { return work.start == carried_; }
  void redo(const BlockText& text, Work* work) const {
    read(text, &carried_, work);
    work->tally.follow(work->records, {}, fresh_, placed_);
  }

  void take(Work& work, std::uint64_t index, bool remade) {
    if (index > 0 && !remade) work.tally.followAgain(work.records, {}, fresh_, placed_);
    carried_ = work.end;
    report_->addTallies(work.tally.parts());
    report_->addCounts(work.counts);
    placed_ = report_->simulator();
  }

 private:
  // Reads the lines of `text` from `start` (as a run starts when it is null) into `*result`.
  static void read(const BlockText& text, const JsonLines::Carried* start, Work* result) {
    JsonLines lines;
    if (start != nullptr) lines.resume(*start);
    result->start = lines.carried();
    result->records.clear();
    forEachPiece(text, [&](std::string_view piece, bool atEnd) {
      lines.addLine(piece, atEnd, &result->records);
      return true;
    });
    result->counts = lines.counts();
    result->end = lines.carried();
  }

  bool keep_;
  JsonReport* report_;
  TallyPart fresh_;
  JsonLines::Carried carried_;
  MotionSimulator placed_;  // where the blocks taken so far leave the machine
};

}  // namespace

bool measureInBlocks(LineReader* input, bool keep, unsigned threads, const BlockCut& cut,
                     BoundsMeter* meter, std::string* readError) {
  MeasurePass pass(keep, meter);
  return runPass(input, keep, threads, cut, pass, readError);
}

bool reportInBlocks(LineReader* input, bool keep, unsigned threads, const BlockCut& cut,
                    JsonReport* report, std::string* readError) {
  ReportPass pass(keep, report);
  return runPass(input, keep, threads, cut, pass, readError);
}

namespace {

// The measure or the check of an input as a rewriting would leave it, block by block: the
// moves of its lines followed by parts of type Part (see BlockParts), which `take` is given in
// order with the number of lines before their block, until it returns false.
template <typename Part, typename Take>
class EditedPass {
 public:
  struct Work {
    RecordChunks records;
    std::vector<std::uint64_t> numbers;  // of the lines recorded, from the block's first
    std::uint64_t lines = 0;
    LineRole start;
    LineRole end;
    BlockParts<Part> parts;
  };

  EditedPass(const Offsets& offsets, const ScaleFactors& factors, bool keep, const Part& fresh,
             const Take& take)
      : offsets_(offsets), factors_(factors), keep_(keep), fresh_(fresh), take_(take) {}

  void run(const BlockText& text, std::uint64_t, const Work* first, const std::string* recent,
           Work* result) const {
    if (!taking_) return;
    if (first == nullptr) {
      read(text, LineRole{}, result);
      result->parts.follow(result->records, result->numbers, fresh_, MotionSimulator());
      return;
    }
    if (first->parts.parts().empty()) return;  // the first block cannot be read
    // The modes and the place the machine is in come from the first block's end, carried
    // through the lines just before this one.
    LineRole start = first->end;
    MotionSimulator from = first->parts.end();
    if (recent != nullptr) {
      EditedLines guess(offsets_, factors_);
      guess.resume(start);
      SimulatedRecords simulated(from);
      forEachPiece(recentText(*recent, keep_), [&](std::string_view piece, bool) {
        guess.addLine(piece, &simulated);
        return true;
      });
      start = guess.modes();
      from = simulated.simulator();
    }
    read(text, start, result);
    result->parts.follow(result->records, result->numbers, fresh_, from);
  }

  bool stopped() const { return !taking_; }
  bool startsRight(const Work& work) const { return work.start == carried_; }
  void redo(const BlockText& text, Work* work) const {
    read(text, carried_, work);
    work->parts.follow(work->records, work->numbers, fresh_, placed_);
  }

  void take(Work& work, std::uint64_t index, bool remade) {
    if (index > 0 && !remade) work.parts.followAgain(work.records, work.numbers, fresh_, placed_);
    carried_ = work.end;
    placed_ = work.parts.end();
    if (!take_(work.parts.parts(), linesBefore_)) taking_ = false;
    linesBefore_ += work.lines;
  }

 private:
  // Reads the lines of `text` from the modes `start` into `*result`, but for a final piece
  // that is empty or, at the input's end, the closing line of an earlier run, which the
  // rewriting drops.
  void read(const BlockText& text, const LineRole& start, Work* result) const {
    EditedLines lines(offsets_, factors_);
    lines.resume(start);
    result->start = start;
    result->records.clear();
    result->numbers.clear();
    result->lines = 0;
    forEachPiece(text, [&](std::string_view piece, bool atEnd) {
      if (atEnd && (piece.empty() || (text.last && piece == messages::kClosingLine))) return false;
      ++result->lines;
      if (lines.addLine(piece, &result->records)) result->numbers.push_back(result->lines);
      return true;
    });
    result->end = lines.modes();
  }

  const Offsets& offsets_;
  const ScaleFactors& factors_;
  bool keep_;
  const Part& fresh_;
  const Take& take_;
  LineRole carried_;
  MotionSimulator placed_;  // where the blocks taken so far leave the machine
  std::uint64_t linesBefore_ = 0;
  std::atomic<bool> taking_{true};
};

// Reads `input` rewritten with `offsets` and `factors` (bytes kept with `keep`) block by
// block on `threads` threads (see EditedPass); false when the input cannot be read.
template <typename Part, typename Take>
bool followEdited(LineReader* input, const Offsets& offsets, const ScaleFactors& factors, bool keep,
                  unsigned threads, const BlockCut& cut, const Part& fresh, const Take& take) {
  EditedPass<Part, Take> pass(offsets, factors, keep, fresh, take);
  std::string readError;
  return runPass(input, keep, threads, cut, pass, &readError);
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
