#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "model/modal_state.h"
#include "model/motion.h"
#include "report/box.h"
#include "report/plan_steps.h"

namespace pathwrangle {

/// Simulates a program's code lines and tallies their moves: the boxes of all moves in work
/// coordinates, of the cutting, rapid and extruding moves and of each tool's cuts, arcs with
/// their true extent, the range of feeds, and the counts of moves and arcs.
class MoveTally {
 public:
  /// The boxes a move can widen.
  struct Boxes {
    Box all, cutting, rapid, extruding;
    std::map<int, Box> tools;  ///< the cuts of each tool
    /// In a file whose slicer marks the printer's routines (see LineRole::routine): every
    /// move of the routines, and the boxes above of the print alone.
    bool routinesMarked = false;
    Box routines;
    Box printAll, printCutting, printExtruding;

    /// The box a job is placed by: of the cutting moves, for a printer's file (`sawE`) of its
    /// extruding moves, and of all moves where there are none; of the print alone when the
    /// routines are marked.
    const Box& workBox(bool sawE) const;
  };

  /// Has `observer` called with each move tallied, and whether the file has had E words so
  /// far (a printer's file, whose moves without extrusion are travel).
  void setMoveObserver(std::function<void(const Move& move, bool printing)> observer) {
    observer_ = std::move(observer);
  }

  /// Keeps the steps of the lines for a time estimate from now on (see planSteps()), in room
  /// from `pool` when it is given.
  void keepPlanSteps(PlanStepsPool* pool = nullptr) {
    keepSteps_ = true;
    pool_ = pool;
  }
  /// The steps of the lines tallied since keepPlanSteps(), to be taken (and cleared) in order.
  PlanSteps* planSteps() { return &steps_; }
  const PlanSteps& planSteps() const { return steps_; }

  /// Simulates one code line whose modes `role` and `facts` and word values `values` describe.
  void line(const LineRole& role, const LineFacts& facts, const WordValues& values);

  /// Reads the words as written, in double precision (see MotionSimulator::readWordsAsWritten):
  /// for the numbers of a report.
  void readWordsAsWritten() { simulator_.readWordsAsWritten(); }

  /// Starts a tally of a later part of the program where `before` left the machine, but for
  /// the tool: the cuts before its first T word are kept apart, for the tool that append()
  /// finds in use.
  void resume(const MotionSimulator& before) {
    simulator_.resume(before);
    simulator_.setTool(kToolBefore);
  }
  /// Adds the tally of the lines that follow those tallied here, which started where these
  /// left the machine (see resume): the two then count as one tally of all their lines. Its
  /// observer is not called.
  void append(const MoveTally& later);

  /// The boxes of every move tallied.
  Boxes boxes() const;
  bool sawE() const { return sawE_; }
  bool sawFeed() const { return sawFeed_; }
  double minFeed() const { return minFeed_; }  ///< millimetres per minute
  double maxFeed() const { return maxFeed_; }
  std::uint64_t moves() const { return moveCount_; }
  std::uint64_t arcs() const { return arcCount_; }
  /// True when a move's place rests on an origin assumed to be 0.
  bool assumedOrigin() const { return assumedOrigin_; }
  const MotionSimulator& simulator() const { return simulator_; }

 private:
  // Consecutive moves that widen the same boxes widen one box first, merged into those when a
  // move of other boxes comes: a move's start, mostly the end of the one before, is then
  // counted once.
  struct Stretch {
    Box box;
    bool rapid = false;
    bool extruding = false;
    bool cuts = false;
    bool routine = false;
    int tool = 0;
    Point end{};
    std::uint8_t endAxes = 0;
  };
  static void merge(const Stretch& stretch, Boxes* boxes);
  // The tool of a resumed tally until its first T word: no number a T word gives.
  static constexpr int kToolBefore = std::numeric_limits<int>::min();
  void count(const Move& move, bool routine);

  MotionSimulator simulator_;
  std::vector<Move> moves_;
  Boxes boxes_;
  Stretch stretch_;
  bool sawE_ = false;
  bool sawRoutine_ = false;
  bool sawFeed_ = false;
  double minFeed_ = 0.0;
  double maxFeed_ = 0.0;
  std::uint64_t moveCount_ = 0;
  std::uint64_t arcCount_ = 0;
  bool assumedOrigin_ = false;
  std::function<void(const Move& move, bool printing)> observer_;
  bool keepSteps_ = false;
  PlanStepsPool* pool_ = nullptr;
  PlanSteps steps_;
};

}  // namespace pathwrangle
