#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <vector>

#include "report/planner.h"

namespace pathwrangle {

/// Plans a job's moves as Planner does, in stretches of kStretch moves planned apart, on
/// threads of their own when `threads` allows: each stretch with the kMargin moves either
/// side of it planned too but not counted, so that it starts and ends at the speeds it
/// would have among them (the planner's window, like the firmware's, reaches no further).
/// The stretches are the same whatever the threads, and so is the time.
class ChunkedPlanner {
 public:
  static constexpr std::size_t kStretch = std::size_t{1} << 15;
  static constexpr std::size_t kMargin = 1024;
  static constexpr std::size_t kHeld = std::size_t{1} << 16;

  ChunkedPlanner(const PlannerLimits& limits, unsigned threads);
  ~ChunkedPlanner();
  ChunkedPlanner(const ChunkedPlanner&) = delete;
  ChunkedPlanner& operator=(const ChunkedPlanner&) = delete;

  /// The limits from the next move on.
  void setLimits(const PlannerLimits& limits);
  /// As Planner::move.
  void move(const std::array<double, 4>& delta, double distance, double feed, MoveClass kind);
  /// The machine stands still here (a dwell).
  void stop();
  /// The moves are a printer's (E has moved): until then they are held, and the first
  /// kHeld only, so that a machine's job, which never extrudes, costs no planning.
  void start();
  /// The seconds of every move given; no move may follow.
  double seconds();

 private:
  struct Input {
    std::array<float, 4> delta;
    float distance;
    float feed;
    std::uint32_t limits;  // the index of the limits in force
    MoveClass kind;
    bool stop;  // not a move: the machine stops
  };
  // The moves of one stretch, with the margins either side, and the limits they name from
  // the first on (the inputs' indices counted from `firstLimits`).
  struct Stretch {
    std::vector<Input> inputs;
    std::size_t countedFrom = 0;
    std::size_t countedTo = 0;
    std::vector<PlannerLimits> limits;
    std::uint32_t firstLimits = 0;
  };
  static double plan(const Stretch& stretch);
  void push(Input input);
  void dispatch();
  void collect(std::size_t most);

  unsigned threads_;
  std::vector<PlannerLimits> limits_;  // every set of limits given, in order
  std::vector<Input> window_;          // inputs from the number base_ on
  std::uint64_t base_ = 0;
  std::uint64_t given_ = 0;       // inputs given
  std::uint64_t dispatched_ = 0;  // stretches handed out
  std::deque<std::future<double>> planning_;
  double seconds_ = 0.0;
  bool started_ = false;
};

}  // namespace pathwrangle
