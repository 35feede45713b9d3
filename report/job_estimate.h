#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/worker_pool.h"
#include "report/estimate_limits.h"
#include "report/plan_steps.h"

namespace pathwrangle {

/// How long a job takes and what it extrudes, from its steps in file order: a printer's job
/// (one with E words) planned as its firmware does, any other at its feeds and rapid rate.
///
/// The steps are taken in order, and what each keeps to (the feed, the limits) is followed
/// from the first; the moves are planned in stretches of kStretch, each with the kMargin moves
/// either side of it planned too but not counted, so that it starts and ends at the speeds it
/// would have among them (the planner's window, like the firmware's, reaches no further). The
/// stretches are planned on threads of their own when `threads` allows, from the steps as they
/// were taken and what the moves kept to at the first of them; they are the same whatever the
/// threads, and so is the time.
class JobEstimate {
 public:
  static constexpr std::size_t kStretch = std::size_t{1} << 15;
  static constexpr std::size_t kMargin = 1024;
  /// A printer's moves before its first E are planned only if it comes among the first kHeld,
  /// else from the stretch it comes in, the stretches before timed at their feeds: a
  /// machine's job, which never extrudes, costs no planning.
  static constexpr std::size_t kHeld = std::size_t{1} << 16;

  /// Limits from the slicer's settings and from options, over the stated defaults; the file's
  /// own M codes come over both. The moves are planned on up to `threads` threads; the room of
  /// the steps taken goes back to `pool`, when there is one.
  JobEstimate(const LimitValues& slicer, const LimitValues& options, unsigned threads,
              PlanStepsPool* pool = nullptr);
  /// Waits for the stretches still being planned.
  ~JobEstimate();
  JobEstimate(const JobEstimate&) = delete;
  JobEstimate& operator=(const JobEstimate&) = delete;

  /// Takes the steps of the next lines.
  void take(PlanSteps steps);

  struct Result {
    double seconds = 0.0;            ///< the whole job, dwells included
    double dwellSeconds = 0.0;       ///< of which G4 dwells
    std::optional<double> filament;  ///< millimetres of E, if anything extruded
    std::array<double, kLimitCount> limits{};
    std::array<LimitSource, kLimitCount> sources{};
    bool klipper = false;  ///< Klipper's planner planned moves, from some line or from the start
  };
  /// The estimate of every step taken; none may be taken after it.
  Result result();

 private:
  // Steps taken at once, the first of their moves numbered `first` among all moves (a move,
  // or a dwell, at which the machine stops), with what the moves kept to before them.
  struct Batch {
    explicit Batch(const EstimateState& state) : start(state) {}
    ~Batch() {
      if (pool != nullptr) pool->giveBack(std::move(steps));
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    PlanSteps steps;
    EstimateState start;
    std::uint64_t first = 0;
    std::uint64_t moves = 0;
    PlanStepsPool* pool = nullptr;  // where the steps' room goes back to
  };
  using Batches = std::vector<std::shared_ptr<const Batch>>;
  // What one stretch takes: as a printer plans it, and as a machine's planner does.
  struct Times {
    double printer = 0.0;
    double machine = 0.0;
  };
  // The moves numbered `first` to `last` (not included) of `batches`, planned, and those from
  // `from` to `to` counted.
  struct Stretch {
    Batches batches;
    std::uint64_t first, from, to, last;
    bool printer;         // planned as a printer's
    double machineAccel;  // a machine's planned at it, when above 0
  };
  static Times plan(const Stretch& stretch);
  bool ready() const;
  void dispatch();
  void collect(std::size_t most);

  unsigned threads_;
  PlanStepsPool* pool_;
  EstimateState state_;  // after the steps taken
  double machineAccel_;
  double machineSeconds_ = 0.0;    // a machine's moves at their feeds, until an E
  std::vector<double> unplanned_;  // a printer's moves at their feeds, a stretch each, until an E
  std::uint64_t unplannedStretches_ = 0;  // the stretches handed out that no printer planned
  std::deque<std::shared_ptr<const Batch>> batches_;  // those a stretch to come plans
  std::uint64_t moves_ = 0;                           // moves taken
  std::uint64_t dispatched_ = 0;                      // stretches handed out
  std::optional<std::uint64_t> firstE_;               // the number of the first move of E
  std::deque<std::future<Times>> planning_;
  WorkerPool* workers_ = nullptr;  // the run's, from the first stretch a planner plans
  Times times_;
  double printerDwell_ = 0.0;
  double machineDwell_ = 0.0;
  double e_ = 0.0;
  double mostE_ = 0.0;
};

}  // namespace pathwrangle
