#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "model/motion.h"
#include "preview/preview_paths.h"
#include "report/line_records.h"
#include "report/plan_steps.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

/// The moves of a part of a block of lines (see BlockParts), as one path of a picture draws
/// them: simulated on a worker, each with what a look at the picture as it stood found of it,
/// and drawn later, in order, by PreviewPart::drawOn.
///
/// Its tool until its first T word is not known on the worker: those moves take the tool in
/// use when it is drawn. Nor is whether the file had E words before: each move tells whether
/// its part had.
class PreviewPart {
 public:
  /// What the parts of one block share while they are followed: the picture they are drawn
  /// in, the edits of the rewritten path (none for the input's), and the tool guessed to be in
  /// use where the block starts. It must outlive the following, not the parts.
  struct Following {
    const PreviewPaths* paths = nullptr;
    WordEdits* edits = nullptr;
    int tool = 0;
    /// The parts keep the steps of their lines for the job's time estimate, in room from
    /// `pool` when there is one.
    bool planning = false;
    PlanStepsPool* pool = nullptr;
    /// The parts find what they can of their moves in the picture as it stands (see
    /// PreviewPaths::Hint), for the thread that draws them.
    bool looking = true;
    /// The picture as it stood when the part being followed began. Held here, not in the
    /// parts, so that a block waiting to be drawn keeps no ink grid since replaced alive.
    PreviewPaths::Look look{};
  };

  explicit PreviewPart(Following* following) : following_(following) {}

  /// Goes on from where `before` left the machine.
  void resume(const MotionSimulator& before);
  const MotionSimulator& simulator() const { return simulator_; }
  /// Hands over the steps of the part's lines for the estimate, when the following plans.
  PlanSteps takePlanSteps() { return std::move(steps_); }
  /// Follows the line of `record`, whose values the rewritten path edits in place.
  void take(LineRecordReader& record, std::uint64_t number);
  static bool done() { return false; }

  /// How the picture's drawing goes on from part to part: the tool in use, and whether the
  /// file had E words.
  struct Drawing {
    int tool = 0;
    bool printing = false;
  };
  /// Draws the part's moves on `paths`, after the parts `*drawing` tells of, and tells of this
  /// one there too.
  void drawOn(PreviewPaths* paths, Drawing* drawing) const;

  /// The tool of the part's moves until its first T word.
  static constexpr int kToolBefore = std::numeric_limits<int>::min();

 private:
  // The moves as the picture needs them, and the hints found of them, one after another in
  // bytes_: the thread that draws them reads millions, written on other cores, so each takes
  // what differs from the move before it. A move's four bytes: the flags below; its kind in
  // the low bits, with the bits below it; the axes of its start and of its end. Then its tool
  // (an int) and the hint's grid (32 bits) where they change, its start where it is not the
  // end of the move before, and its end. An arc's follow: the axes of its plane, a byte of the
  // arc's bits below, its path's numbers, and for a move with a hint, the hint's pixel, and its
  // sweep, box and circle's end where the hint has them.
  static constexpr std::uint8_t kExtruding = 1, kPrinting = 2, kInches = 4, kUnevaluated = 8,
                                kCovered = 16, kChordsCovered = 32, kEndCovered = 64,
                                kLeaving = 128;
  static constexpr std::uint8_t kKindBits = 7, kRoutineMove = 8, kNewTool = 16, kNewGrid = 32,
                                kNewStart = 64, kUnhinted = 128;
  static constexpr std::uint8_t kSwept = 1, kExtremes = 2, kOffEnd = 4;
  Following* following_;
  MotionSimulator simulator_;
  int guess_ = 0;  // the tool guessed for the moves until the first T word
  bool printing_ = false;
  std::vector<unsigned char> bytes_;
  // What the move last written left, that the next one takes when it has the same.
  Point lastTo_{};
  int lastTool_ = 0;
  std::uint32_t lastGrid_ = 0;
  bool any_ = false;
  std::vector<Move> moves_;
  PlanSteps steps_;
};

}  // namespace pathwrangle
