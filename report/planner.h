#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pathwrangle {

/// The limits a motion planner keeps to, per axis X, Y, Z, E. A limit of 0 is no limit: an
/// acceleration of 0 is taken as instant, as a CNC estimate without acceleration has it.
struct PlannerLimits {
  std::array<double, 4> maxFeed{};   ///< millimetres per second
  std::array<double, 4> maxAccel{};  ///< millimetres per second squared
  std::array<double, 4> jerk{};      ///< the speed change an axis takes at once, mm/s
  /// When above 0, corners are taken by junction deviation (millimetres) in place of jerk.
  double junctionDeviation = 0.0;
  double minFeed = 0.0;        ///< the least feed of a move that extrudes, mm/s
  double minTravelFeed = 0.0;  ///< the least feed of any other move, mm/s
  double printAccel = 0.0;     ///< moves that extrude (M204 P)
  double retractAccel = 0.0;   ///< moves of E alone (M204 R)
  double travelAccel = 0.0;    ///< moves that do not extrude (M204 T)
  /// Klipper's look-ahead in place of the above's corners (KlipperPlanner): the toolhead's
  /// top speed (0: none), the square corner velocity (mm/s) and the minimum cruise ratio.
  bool klipper = false;
  double maxVelocity = 0.0;
  double squareCornerVelocity = 0.0;
  double minCruiseRatio = 0.0;

  bool operator==(const PlannerLimits&) const = default;
};

/// What a move is to the planner: which acceleration it takes.
enum class MoveClass : std::uint8_t { kPrint, kTravel, kRetract };

/// Plans moves in the firmware's manner: each a trapezoid of speed (accelerate, cruise,
/// decelerate), with the speed at each junction limited by jerk (or junction deviation) and by
/// what the moves either side can reach, found by a backward and a forward pass over a queue of
/// moves. The queue is planned, as a firmware's is, in windows: the oldest moves' times are
/// settled once enough newer ones are queued, so memory does not grow with the job.
///
/// Moves are given in file order; it does not matter who reads them.
class Planner {
 public:
  explicit Planner(const PlannerLimits& limits) : limits_(limits) {}

  /// The limits in force from the next move on.
  PlannerLimits& limits() { return limits_; }
  const PlannerLimits& limits() const { return limits_; }

  /// Queues a move of `delta` (X Y Z E, millimetres), `distance` long (that of X Y Z, or of E
  /// alone when they do not move), at `feed` millimetres per second (before the limits),
  /// taking the acceleration of its `kind`.
  /// A move not `counted` is planned with the others but its time is left out: the moves
  /// around a stretch planned on its own, so that it starts and ends as it would among them.
  void move(const std::array<double, 4>& delta, double distance, double feed, MoveClass kind,
            bool counted = true);
  /// Settles every move queued: the machine stands still (a dwell, a wait).
  void stop();
  /// Adds `seconds` during which nothing moves (after stop()).
  void wait(double seconds) { seconds_ += seconds; }

  /// The seconds of everything settled and queued so far; planning the queue's tail as if the
  /// machine stopped after it.
  double seconds();

 private:
  struct Block {
    double distance = 0.0;
    double acceleration = 0.0;
    double entry = 0.0;
    double cruise = 0.0;
    double exit = 0.0;
    double maxEntry = 0.0;
    double safe = 0.0;
    bool nominalLength = false;
    bool recalculate = true;
    bool counted = true;
    double accelerateUntil = 0.0;
    double decelerateAfter = 0.0;
    double cruiseReached = 0.0;
    void trapezoid(double exitSpeed);
    double time() const;
  };
  void settle(std::size_t keep);

  PlannerLimits limits_;
  std::vector<Block> blocks_;
  // The move before, for the junction.
  double prevFeed_ = 0.0;
  double prevSafe_ = 0.0;
  std::array<double, 4> prevAxisFeed_{};
  std::array<double, 3> prevUnit_{};
  double seconds_ = 0.0;
};

}  // namespace pathwrangle
