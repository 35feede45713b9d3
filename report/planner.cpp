#include "report/planner.h"

#include <algorithm>
#include <cmath>

namespace pathwrangle {
namespace {

// The queue is settled once it holds this many moves, all but the newest kKept: the newest are
// still open to change by the moves that follow, the older ones no longer in practice.
constexpr std::size_t kKept = 64;
constexpr std::size_t kSettleAt = 4 * kKept;

double square(double value) { return value * value; }

// The distance from `from` to `to` at `acceleration` (0: instant).
double accelerationDistance(double from, double to, double acceleration) {
  return acceleration == 0.0 ? 0.0 : (square(to) - square(from)) / (2.0 * acceleration);
}

// Where a block that cannot cruise stops accelerating to reach `exit` at its end.
double intersectionDistance(double entry, double exit, double acceleration, double distance) {
  return acceleration == 0.0 ? 0.0
                             : (2.0 * acceleration * distance - square(entry) + square(exit)) /
                                   (4.0 * acceleration);
}

double speedAfter(double entry, double distance, double acceleration) {
  return std::sqrt(std::max(0.0, square(entry) + 2.0 * acceleration * distance));
}

// The highest speed from which `target` can still be reached over `distance`.
double maxAllowableSpeed(double deceleration, double target, double distance) {
  return std::sqrt(std::max(0.0, square(target) - 2.0 * deceleration * distance));
}

}  // namespace

void Planner::Block::trapezoid(double exitSpeed) {
  exit = exitSpeed;
  cruiseReached = cruise;
  double accelerate = std::max(0.0, accelerationDistance(entry, cruise, acceleration));
  const double decelerate = std::max(0.0, accelerationDistance(cruise, exitSpeed, -acceleration));
  double cruising = distance - accelerate - decelerate;
  if (cruising < 0.0) {
    accelerate =
        std::clamp(intersectionDistance(entry, exitSpeed, acceleration, distance), 0.0, distance);
    cruising = 0.0;
    cruiseReached = speedAfter(entry, accelerate, acceleration);
  }
  accelerateUntil = accelerate;
  decelerateAfter = accelerate + cruising;
}

double Planner::Block::time() const {
  // Speeding up from the entry to the speed reached and slowing down to the exit, at the
  // block's acceleration, around the cruise between.
  const double cruising = decelerateAfter - accelerateUntil;
  const double cruiseTime = cruiseReached != 0.0 ? cruising / cruiseReached : 0.0;
  if (acceleration == 0.0) return cruiseTime;
  return (std::max(0.0, cruiseReached - entry) + std::max(0.0, cruiseReached - exit)) /
             acceleration +
         cruiseTime;
}

void Planner::move(const std::array<double, 4>& delta, double distance, double feed, MoveClass kind,
                   bool counted) {
  if (!(distance > 0.0) || !(feed > 0.0)) return;
  const PlannerLimits& l = limits_;
  feed = std::max(feed, kind == MoveClass::kPrint ? l.minFeed : l.minTravelFeed);
  Block block;
  block.distance = distance;
  const double inverse = 1.0 / distance;
  // The cruise: the feed, slowed so that no axis goes over its own.
  std::array<double, 4> axisFeed{};
  double factor = 1.0;
  for (std::size_t a = 0; a < 4; ++a) {
    axisFeed[a] = feed * delta[a] * inverse;
    // Over its limit when |axis feed| * factor > limit.
    if (l.maxFeed[a] > 0.0 && std::fabs(axisFeed[a]) * factor > l.maxFeed[a]) {
      factor = l.maxFeed[a] / std::fabs(axisFeed[a]);
    }
  }
  block.cruise = factor * feed;
  for (double& axis : axisFeed) axis *= factor;
  double acceleration = kind == MoveClass::kRetract  ? l.retractAccel
                        : kind == MoveClass::kTravel ? l.travelAccel
                                                     : l.printAccel;
  // An axis's own limit caps the whole move's, as the firmware has it.
  for (std::size_t a = 0; a < 4; ++a) {
    if (l.maxAccel[a] > 0.0 && acceleration * std::fabs(delta[a]) * inverse > l.maxAccel[a]) {
      acceleration = l.maxAccel[a];
    }
  }
  block.acceleration = acceleration;
  const std::array<double, 3> unit = {delta[0] * inverse, delta[1] * inverse, delta[2] * inverse};

  // The speed the move may start or end at from a standstill.
  double safe = block.cruise;
  if (l.junctionDeviation <= 0.0) {
    for (std::size_t a = 0; a < 4; ++a) {
      if (std::fabs(axisFeed[a]) > l.jerk[a]) safe = std::min(safe, l.jerk[a]);
    }
  } else {
    safe = 0.0;
  }
  if (acceleration == 0.0) safe = block.cruise;
  double junction = safe;
  if (!blocks_.empty() && prevFeed_ > 0.0001 && acceleration != 0.0) {
    if (l.junctionDeviation > 0.0) {
      // Junction deviation: the corner taken on a circle that stays within the deviation.
      const double cosTheta =
          -(unit[0] * prevUnit_[0] + unit[1] * prevUnit_[1] + unit[2] * prevUnit_[2]);
      junction = std::min(prevFeed_, block.cruise);
      if (cosTheta > 0.999999) {
        junction = 0.0;
      } else if (cosTheta > -0.999999) {
        const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
        junction = std::min(
            junction, std::sqrt(acceleration * l.junctionDeviation * sinHalf / (1.0 - sinHalf)));
      }
    } else {
      const bool prevFaster = prevFeed_ > block.cruise;
      const double smaller = prevFaster ? block.cruise / prevFeed_ : prevFeed_ / block.cruise;
      junction = prevFaster ? block.cruise : prevFeed_;
      double vFactor = 1.0;
      bool limited = false;
      for (std::size_t a = 0; a < 4; ++a) {
        double vExit = prevAxisFeed_[a];
        double vEntry = axisFeed[a];
        if (prevFaster) vExit *= smaller;
        if (limited) {
          vExit *= vFactor;
          vEntry *= vFactor;
        }
        // Coasting on in the same direction, or reversing.
        const double jerk =
            vExit > vEntry
                ? ((vEntry > 0.0 || vExit < 0.0) ? vExit - vEntry : std::max(vExit, -vEntry))
                : ((vEntry < 0.0 || vExit > 0.0) ? vEntry - vExit : std::max(-vExit, vEntry));
        if (jerk > l.jerk[a]) {
          vFactor *= l.jerk[a] / jerk;
          limited = true;
        }
      }
      if (limited) junction *= vFactor;
      // Where both moves start and stop faster on their own, the machine stops between them.
      const double threshold = junction * 0.99;
      if (prevSafe_ > threshold && safe > threshold) junction = safe;
    }
  }
  const double allowable = maxAllowableSpeed(-acceleration, safe, distance);
  block.entry = acceleration == 0.0 ? junction : std::min(junction, allowable);
  block.maxEntry = junction;
  block.nominalLength = acceleration == 0.0 || block.cruise <= allowable;
  block.safe = safe;
  block.counted = counted;
  prevFeed_ = block.cruise;
  prevSafe_ = safe;
  prevAxisFeed_ = axisFeed;
  prevUnit_ = unit;
  blocks_.push_back(block);
  if (blocks_.size() > kSettleAt) settle(kKept);
}

void Planner::settle(std::size_t keep) {
  if (blocks_.empty()) return;
  // Forward: a block that cannot reach its entry speed from the one before is slowed.
  for (std::size_t i = 0; i + 1 < blocks_.size(); ++i) {
    const Block& prev = blocks_[i];
    Block& curr = blocks_[i + 1];
    if (!prev.nominalLength && prev.entry < curr.entry) {
      const double entry =
          std::min(curr.entry, maxAllowableSpeed(-prev.acceleration, prev.entry, prev.distance));
      if (curr.entry != entry) {
        curr.entry = entry;
        curr.recalculate = true;
      }
    }
  }
  // Backward: each block's entry as high as the next one's lets it slow down to.
  for (std::size_t i = blocks_.size() - 1; i > 0; --i) {
    Block& curr = blocks_[i - 1];
    const Block& next = blocks_[i];
    if (curr.entry != curr.maxEntry) {
      curr.entry = !curr.nominalLength && curr.maxEntry > next.entry
                       ? std::min(curr.maxEntry,
                                  maxAllowableSpeed(-curr.acceleration, next.entry, curr.distance))
                       : curr.maxEntry;
      curr.recalculate = true;
    }
  }
  for (std::size_t i = 0; i + 1 < blocks_.size(); ++i) {
    Block& curr = blocks_[i];
    if (curr.recalculate || blocks_[i + 1].recalculate) {
      curr.trapezoid(blocks_[i + 1].entry);
      curr.recalculate = false;
    }
  }
  Block& last = blocks_.back();
  last.trapezoid(last.safe);
  last.recalculate = false;
  const std::size_t settled = blocks_.size() - std::min(keep, blocks_.size());
  for (std::size_t i = 0; i < settled; ++i) {
    if (blocks_[i].counted) seconds_ += blocks_[i].time();
  }
  blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(settled));
}

void Planner::stop() {
  settle(0);
  prevFeed_ = 0.0;
  prevSafe_ = 0.0;
  prevAxisFeed_ = {};
}

double Planner::seconds() {
  stop();
  return seconds_;
}

}  // namespace pathwrangle
