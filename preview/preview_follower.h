#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/background_blocks.h"
#include "preview/preview_part.h"
#include "preview/preview_paths.h"
#include "report/block_tally.h"
#include "report/estimate_thread.h"
#include "report/job_estimate.h"
#include "report/line_records.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"
#include "rewrite/placement.h"
#include "rewrite/scale_factors.h"

namespace pathwrangle {

/// Follows the input's path and the rewritten path of a transformation into a picture: the
/// values of each line's words in the line's modes, as the transformer shows them, and those
/// values edited as the transformer edits the words, so neither text is parsed again. The
/// paths are followed while the rewriting goes on: the input's simulated and drawn on a thread
/// of its own, the rewritten one, drawn finer, on two (one simulates it, the next draws it).
/// Or, for a file rewritten in blocks, each block's moves are simulated on the worker that
/// rewrote it, from where the machine is guessed to stand, and drawn in order, each path on a
/// thread of its own, with what the worker found of the picture as it stood then.
class PreviewFollower : public LineWatch {
 public:
  /// `offsets` and `factors` are the transformer's; `budget` is the picture's (see
  /// PreviewPaths): three quarters of it for the rewritten path, the one the picture is for.
  /// `area`, if not null, is the machine's area that the rewritten path is drawn in. On one
  /// of `threads`, the lines shown one after another are followed and drawn on the caller's
  /// thread, no thread started; on few, the workers only follow the blocks, and the threads
  /// that draw them find all the rest.
  PreviewFollower(const Offsets& offsets, const ScaleFactors& factors, std::size_t budget,
                  const WithinBox* area = nullptr, unsigned threads = 2);
  ~PreviewFollower() override;

  void line(const LineRole& role, const LineFacts& facts, const WordValues& values) override;
  void unevaluated() override;

  /// The moves of one block of lines on both paths, as a worker follows them.
  struct Block {
    BlockParts<PreviewPart> input;
    BlockParts<PreviewPart> output;
    /// Where the lines as prepare() followed them leave the machine on each path, which the
    /// guesses of the blocks after the first start from; add() leaves them as they are.
    MotionSimulator inputEnd;
    MotionSimulator outputEnd;
    bool prepared = false;  ///< prepare() followed the block's lines; to be reset for a new block
  };
  /// On a worker: follows the lines of a block's `records` (kept by a LineRecordWatch) into
  /// `*block`, the input's block number `index`, from where the machine is guessed to stand:
  /// where the lines of `first`, the input's first block, left it (null for that block
  /// itself), carried through `before`, the records of the lines just before the block (null
  /// when there are none), with the tool of the last T word that the blocks prepared before
  /// it had, as far as they tell. `from` is where a turn's rewriting has the position where
  /// those lines start (`before`'s, or the block's).
  void prepare(const RecordChunks& records, const Block* first, const RecordChunks* before,
               std::uint64_t index, const PlaneFollower::Where& from, Block* block) const;
  /// In the input's order, in place of showing lines: the moves of a block that prepare()
  /// followed go to be drawn, followed again where the blocks before left the machine
  /// elsewhere than the guess had it, or followed anew when `remade` (the records are not those
  /// prepare() was given). `start` is where a turn's rewriting had the position where the block
  /// starts. Not to be mixed with line() and unevaluated().
  void add(const RecordChunks& records, Block* block, bool remade,
           const PlaneFollower::Where& start);

  /// Estimates the job's time and material from the rewritten path's moves as they are
  /// followed, with the limits of `slicer` and `options` (see JobEstimate), on a thread of
  /// its own that plans on up to `threads` threads; set it before the first line.
  void estimate(const LimitValues& slicer, const LimitValues& options, unsigned threads);

  /// Draws every line shown, and returns once they are drawn.
  void finish();

  /// The estimate of the rewritten path, after finish(), if estimate() was asked for.
  std::optional<JobEstimate::Result> estimateResult();

  /// The paths, complete after finish(): the rewritten path, and the input's underneath it.
  const PreviewPaths& shown() const;
  const PreviewPaths& underneath() const;

 private:
  class Path;
  // Follows the lines of `records` on from `*simulator`, edited with `edits` when not null,
  // drawing nothing.
  static void carry(const RecordChunks& records, WordEdits* edits, MotionSimulator* simulator);
  // Tells the blocks after block `index` the tool its last T word selects, if it has one.
  void tellTool(const RecordChunks& records, std::uint64_t index) const;
  // The tool of the last T word before block `index`, as the blocks just before it told; or
  // none where one of them has not yet.
  std::optional<int> toldTool(std::uint64_t index) const;

  Offsets offsets_;
  ScaleFactors factors_;
  bool looking_;  // the workers find what they can of the moves for the drawing
  // The estimate's limits, when asked for; the estimate of the parts of blocks added, or of
  // the lines shown, made at the first of them.
  struct EstimateLimits {
    LimitValues slicer;
    LimitValues options;
    unsigned threads;
  };
  class Estimating;
  // Makes the estimate of the lines shown, if asked for and not yet made.
  void followLines();
  std::optional<EstimateLimits> limits_;
  // Room for the steps, which the estimate hands back: taken on the workers too.
  mutable PlanStepsPool stepsPool_;
  std::unique_ptr<EstimateThread> estimate_;
  std::unique_ptr<Estimating> estimating_;
  std::unique_ptr<Path> input_;
  std::unique_ptr<Path> output_;
  LineRecordWriter records_;
  // The last T word of each of the latest blocks prepared, by block number modulo their count:
  // the number, its top bit set, in the high half, the tool or kNoTool in the low one; 0 for
  // none yet.
  static constexpr std::size_t kToldBlocks = 64;
  static constexpr std::int32_t kNoTool = INT32_MIN;
  mutable std::array<std::atomic<std::uint64_t>, kToldBlocks> toldTools_{};
  // Last: it stops the threads before the paths go.
  BackgroundBlocks blocks_;
};

}  // namespace pathwrangle
