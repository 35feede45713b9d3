#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/motion.h"
#include "platform/background_blocks.h"
#include "platform/background_queue.h"
#include "report/job_estimate.h"
#include "report/json_lines.h"
#include "report/line_records.h"
#include "report/move_tally.h"

namespace pathwrangle {

/// Where a job goes, as one JSON object: the boxes of all moves in work coordinates, of the
/// cutting, rapid and extruding moves and of each tool's cuts, arcs with their true extent,
/// the range of feeds, the counts of moves and arcs and of the lines that were not evaluated.
/// Values are in millimetres. The closing line of a file this tool wrote is left out, as in
/// the text report.
///
/// The lines are read on the caller's thread, and simulated and tallied on one of the
/// report's own, while the caller goes on reading.
class JsonReport {
 public:
  JsonReport();
  ~JsonReport();
  JsonReport(const JsonReport&) = delete;
  JsonReport& operator=(const JsonReport&) = delete;

  /// Takes one piece of text between line breaks; `finalPiece` tells whether it is the text
  /// after the last break.
  void addLine(std::string_view piece, bool finalPiece) {
    lines_.addLine(piece, finalPiece, &sink_);
  }

  /// Takes the tallies of the lines after those taken so far, in order, each tallied from where
  /// the one before left the machine (see MoveTally::resume), in place of those lines; not to
  /// be mixed with addLine. Their plan steps are handed to the estimate, and they keep none.
  template <typename Tallies>
  void addTallies(Tallies& tallies) {
    std::vector<PlanSteps> steps;
    for (MoveTally& tally : tallies) {
      if (estimate_) {
        steps.emplace_back();
        std::swap(steps.back(), *tally.planSteps());
      }
      tally_->append(tally);
    }
    if (estimate_) estimateSteps_->add(std::move(steps));
  }
  /// Takes the counts of lines taken as a tally, read from the modes the lines before them left
  /// (see JsonLines::resume).
  void addCounts(const LineCounts& counts) { added_.add(counts); }

  /// Has `observer` called with each move counted, and whether the file has had E words so
  /// far (a printer's file, whose moves without extrusion are travel). It is called on the
  /// report's thread, until text() returns; set it before the first line.
  void setMoveObserver(std::function<void(const Move& move, bool printing)> observer) {
    tally_->setMoveObserver(std::move(observer));
  }

  /// Has `observer` called, in turn with the moves, for each line that could not be evaluated
  /// (parameters, expressions); set it before the first line.
  void setUnevaluatedObserver(std::function<void()> observer) {
    unevaluatedObserver_ = std::move(observer);
    lines_.recordUnevaluated();
  }

  /// Reads the words as written, in double precision, for the numbers of text(); set it before
  /// the first line. A picture alone follows them as 32-bit floats.
  void readWordsAsWritten() { tally_->readWordsAsWritten(); }

  /// Adds the estimate of the job's time and material to the report, with the limits of
  /// `slicer` and `options` (see JobEstimate), planned on up to `threads` threads; set it
  /// before the first line. Tallies added
  /// whole then need their plan steps kept (MoveTally::keepPlanSteps).
  void estimate(const LimitValues& slicer, const LimitValues& options, unsigned threads);
  bool estimates() const { return estimate_ != nullptr; }
  /// The room the estimate's steps are made in and handed back to.
  PlanStepsPool* planStepsPool() { return &stepsPool_; }
  /// The estimate of the lines, after finish() (which it calls), if estimate() was asked for.
  std::optional<JobEstimate::Result> estimateResult() {
    finish();
    if (!estimate_) return std::nullopt;
    return estimate_->result();
  }

  /// The simulation of the lines, complete after finish().
  const MotionSimulator& simulator() const { return tally_->simulator(); }

  /// Returns once every line added is tallied and its moves observed. No line may be added
  /// after it.
  void finish() {
    blocks_.finish();
    if (estimateSteps_) estimateSteps_->finish();
  }

  /// The JSON object, followed by a line break, after finish() (which it calls). `file` names
  /// the input in it.
  std::string text(const std::string& file);

 private:
  // The records go to the report's thread.
  class BlocksSink : public RecordSink {
   public:
    explicit BlocksSink(BackgroundBlocks* blocks) : blocks_(blocks) {}
    char* claim(std::size_t most) override { return blocks_->claim(most); }
    void advance(const char* end) override { blocks_->advance(end); }

   private:
    BackgroundBlocks* blocks_;
  };

  JsonLines lines_;
  LineCounts added_;  // the counts of the records added whole
  // The report's thread's: on cache lines of its own.
  struct alignas(64) Tally : MoveTally {
    LineRecordReader records;
  };
  std::function<void()> unevaluatedObserver_;  // called on the report's thread
  std::unique_ptr<Tally> tally_;
  PlanStepsPool stepsPool_;  // before the estimate, which hands back room to it as it goes
  std::unique_ptr<JobEstimate> estimate_;
  // The estimate takes the steps in order on a thread of its own, a block's at a time; stopped
  // first.
  std::unique_ptr<BackgroundQueue<std::vector<PlanSteps>>> estimateSteps_;
  BackgroundBlocks blocks_;  // it stops the thread before the tally goes
  BlocksSink sink_{&blocks_};
};

}  // namespace pathwrangle
