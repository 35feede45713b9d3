#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "model/motion.h"

namespace pathwrangle {

/// The M slot of the words a dwell's step keeps: a G4 line names no M code, and no M code is
/// negative.
inline constexpr float kDwellMark = -4.0f;

/// What a time estimate needs of a program's lines, in file order: its moves as lengths per
/// axis, the feeds and feed modes, and the lines that set limits or wait. A program read in
/// parts gives each part's steps, which read in order are the steps of the whole.
struct PlanStep {
  enum class Kind : std::uint8_t {
    kFeed,           ///< F: `value` in millimetres (or inverse minutes) per minute
    kFeedMode,       ///< G93, G94, G95: `value` 1, 0 or 2
    kSpindle,        ///< S on a line of moves: revolutions per minute
    kMove,           ///< a feed move of `delta`, `length` long (an arc's is its path's)
    kRapid,          ///< a rapid move
    kWords,          ///< a settings M code or a dwell: `words` holds its line's values
    kVelocityLimit,  ///< Klipper's SET_VELOCITY_LIMIT: `words` holds its values
  };
  /// Whether the step's line's values are in PlanSteps::words.
  bool hasWords() const { return kind == Kind::kWords || kind == Kind::kVelocityLimit; }
  PlanStep() = default;
  PlanStep(Kind of, float number = 0.0f) : kind(of), value(number) {}

  Kind kind = Kind::kMove;
  union {
    float value = 0.0f;   ///< for kFeed, kFeedMode and kSpindle
    std::uint32_t words;  ///< for kWords and kVelocityLimit: the index in PlanSteps::words
  };
  std::array<float, 4> delta{};  ///< X Y Z E, millimetres (E as written)
  float length = 0.0f;
};

/// The steps of some lines, with the words of their settings lines.
struct PlanSteps {
  std::vector<PlanStep> steps;
  std::vector<WordValues> words;
  void clear() {
    steps.clear();
    words.clear();
  }
};

/// Room for steps, handed back once taken and used again: steps are made on the threads that
/// tally the lines and taken on the estimate's, and memory freed on another thread than the
/// one that took it is returned to the system and taken from it again, page by page.
class PlanStepsPool {
 public:
  /// Empty steps, with the room of some taken before when there are.
  PlanSteps take();
  /// Takes back `steps`' room.
  void giveBack(PlanSteps steps);

 private:
  std::mutex mutex_;
  std::vector<PlanSteps> spare_;  // guarded by mutex_
};

/// Where a line started: the machine's position and E.
struct PlanStart {
  Point position;
  double e;
};

/// Adds the steps of one line that `simulator` has just run (making `moves`) from `start`, to
/// `*out`. Homing (G28) is a feed move to where it leaves the axes, as PrusaSlicer counts it.
void addPlanSteps(const LineRole& role, const LineFacts& facts, const WordValues& values,
                  const MotionSimulator& simulator, const PlanStart& start,
                  const std::vector<Move>& moves, PlanSteps* out);

}  // namespace pathwrangle
