#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "report/planner.h"

namespace pathwrangle {

/// Plans moves as Klipper's toolhead does: each a trapezoid of speed at one acceleration, the
/// speed at a corner held by the junction deviation the square corner velocity gives
/// (v² (√2 - 1) / a) and by the extruder's instant corner velocity, and the cruise of short
/// moves smoothed by the minimum cruise ratio (acceleration to deceleration at a (1 - ratio)).
/// The queue is planned backward as Klipper's look-ahead flush does, and its oldest moves are
/// settled once the newest are enough to slow down from its top speed over. Jerk, junction
/// deviation and the least feeds of PlannerLimits are not read.
class KlipperPlanner {
 public:
  explicit KlipperPlanner(const PlannerLimits& limits) : limits_(limits) {}

  PlannerLimits& limits() { return limits_; }

  /// As Planner::move.
  void move(const std::array<double, 4>& delta, double distance, double feed, MoveClass kind,
            bool counted = true);
  /// As Planner::stop.
  void stop();
  /// As Planner::seconds.
  double seconds();

 private:
  struct Move {
    double distance = 0.0;
    double accel = 0.0;
    double junctionDeviation = 0.0;
    double maxCruise2 = 0.0;
    double maxStart2 = 0.0;
    double delta2 = 0.0;
    double maxSmoothed2 = 0.0;
    double smoothDelta2 = 0.0;
    std::array<double, 4> unit{};  // X Y Z E per millimetre of the move
    bool kinematic = true;         // X, Y or Z moves
    bool counted = true;
    double time = 0.0;
    double exit2 = 0.0;  // the square of the speed it ends at
    void limitSpeed(double speed, double acceleration);
    void setJunction(double start2, double cruise2, double end2);
  };
  void flush(std::size_t keep);
  std::size_t open() const;

  struct Delayed {
    std::size_t index;
    double start2;
    double end2;
  };

  PlannerLimits limits_;
  std::vector<Move> queue_;
  std::vector<Delayed> delayed_;  // kept for its room
  double seconds_ = 0.0;
  std::size_t settleAt_ = 256;  // the queue's length at which it is settled next
};

}  // namespace pathwrangle
