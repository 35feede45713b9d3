#include "report/klipper_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pathwrangle {
namespace {

// The queue is settled every kSettleEvery moves, but for the newest: at least kKept of them,
// and as many more as the machine needs to slow down from the queue's top speed. Klipper's
// look-ahead holds moves by their time, not their count: short ones are held by the hundred.
constexpr std::size_t kKept = 64;
constexpr std::size_t kSettleEvery = 3 * kKept;
// A queue this long is settled whatever it holds.
constexpr std::size_t kMost = std::size_t{1} << 16;
// Klipper's acceleration of a move of E alone before the extruder's limits, and the speed
// change the extruder takes at once at a corner (its instantaneous_corner_velocity default).
constexpr double kInstant = 99999999.9;
constexpr double kExtruderCornerVelocity = 1.0;
constexpr double kNone = std::numeric_limits<double>::infinity();

double square(double value) { return value * value; }

// A limit of 0 is none.
double orNone(double limit) { return limit > 0.0 ? limit : kNone; }

}  // namespace

void KlipperPlanner::Move::limitSpeed(double speed, double acceleration) {
  maxCruise2 = std::min(maxCruise2, square(speed));
  accel = std::min(accel, acceleration);
  delta2 = 2.0 * distance * accel;
  smoothDelta2 = std::min(smoothDelta2, delta2);
}

void KlipperPlanner::Move::setJunction(double start2, double cruise2, double end2) {
  const double halfInverse = 0.5 / accel;
  const double accelerating = (cruise2 - start2) * halfInverse;
  const double decelerating = (cruise2 - end2) * halfInverse;
  const double cruising = distance - accelerating - decelerating;
  const double start = std::sqrt(start2);
  const double cruise = std::sqrt(cruise2);
  const double end = std::sqrt(end2);
  // Each part's distance over its mean speed.
  time = cruise > 0.0 ? accelerating / ((start + cruise) * 0.5) + cruising / cruise +
                            decelerating / ((end + cruise) * 0.5)
                      : 0.0;
  exit2 = end2;
}

void KlipperPlanner::move(const std::array<double, 4>& delta, double distance, double feed,
                          MoveClass kind, bool counted) {
  if (!(distance > 0.0) || !(feed > 0.0)) return;
  const PlannerLimits& l = limits_;
  Move m;
  m.distance = distance;
  m.counted = counted;
  m.kinematic = kind != MoveClass::kRetract;
  // One acceleration for the toolhead; a move of E alone takes the extruder's limits only.
  const double toolhead = orNone(kind == MoveClass::kTravel ? l.travelAccel : l.printAccel);
  double velocity = feed;
  m.accel = kInstant;
  if (m.kinematic) {
    velocity = std::min(feed, orNone(l.maxVelocity));
    m.accel = std::min(kInstant, toolhead);
    m.junctionDeviation = square(l.squareCornerVelocity) * (std::sqrt(2.0) - 1.0) / m.accel;
  }
  const double inverse = 1.0 / distance;
  for (std::size_t a = 0; a < 4; ++a) m.unit[a] = delta[a] * inverse;
  m.maxCruise2 = square(velocity);
  m.delta2 = 2.0 * distance * m.accel;
  m.smoothDelta2 = 2.0 * distance * std::min(kInstant, toolhead) * (1.0 - l.minCruiseRatio);
  // An axis with limits of its own holds the move by its share of it, as Klipper's kinematics
  // hold Z.
  for (std::size_t a = 0; m.kinematic && a < 3; ++a) {
    if (delta[a] == 0.0) continue;
    const double ratio = distance / std::fabs(delta[a]);
    m.limitSpeed(orNone(l.maxFeed[a]) * ratio, orNone(l.maxAccel[a]) * ratio);
  }
  // A move of E alone, or a retract, under the extruder's.
  if (!m.kinematic || m.unit[3] < 0.0) {
    const double ratio = 1.0 / std::fabs(m.unit[3]);
    const double accel =
        std::min(orNone(l.maxAccel[3]), m.kinematic ? kNone : orNone(l.retractAccel));
    m.limitSpeed(orNone(l.maxFeed[3]) * ratio, accel * ratio);
  }
  if (!queue_.empty() && m.kinematic && queue_.back().kinematic) {
    const Move& prev = queue_.back();
    const double turn = m.unit[3] - prev.unit[3];
    const double extruder =
        turn != 0.0 ? square(kExtruderCornerVelocity / std::fabs(turn)) : m.maxCruise2;
    double start2 =
        std::min({m.maxCruise2, prev.maxCruise2, prev.maxStart2 + prev.delta2, extruder});
    // The corner taken on a circle that deviates by the junction deviation and touches the
    // moves no further than their middles.
    const double cosTheta =
        -(m.unit[0] * prev.unit[0] + m.unit[1] * prev.unit[1] + m.unit[2] * prev.unit[2]);
    const double sinHalf = std::sqrt(std::max(0.5 * (1.0 - cosTheta), 0.0));
    const double cosHalf = std::sqrt(std::max(0.5 * (1.0 + cosTheta), 0.0));
    if (1.0 - sinHalf > 0.0 && cosHalf > 0.0) {
      const double radius = sinHalf / (1.0 - sinHalf);
      const double quarterTan = 0.25 * sinHalf / cosHalf;
      start2 = std::min({start2, radius * m.junctionDeviation * m.accel,
                         radius * prev.junctionDeviation * prev.accel, m.delta2 * quarterTan,
                         prev.delta2 * quarterTan});
    }
    m.maxStart2 = start2;
    m.maxSmoothed2 = std::min(start2, prev.maxSmoothed2 + prev.smoothDelta2);
  }
  queue_.push_back(m);
  if (queue_.size() < settleAt_) return;
  const std::size_t keep = open();
  if (keep + kSettleEvery <= queue_.size() || queue_.size() >= kMost) {
    flush(queue_.size() >= kMost ? std::min(keep, queue_.size() / 2) : keep);
    settleAt_ = queue_.size() + kSettleEvery;
  } else {
    // Too few to settle any yet: look again once the queue is twice as long.
    settleAt_ = 2 * queue_.size();
  }
}

// The newest moves whose speeds a move still to come may change: over them the machine could
// slow down from the queue's top speed to a stop at its end, as the backward pass has it.
std::size_t KlipperPlanner::open() const {
  double top2 = 0.0;
  for (const Move& m : queue_) top2 = std::max(top2, m.maxCruise2);
  double reach2 = 0.0;
  std::size_t kept = 0;
  for (std::size_t i = queue_.size(); i-- > 0 && reach2 < top2; ++kept) {
    reach2 += queue_[i].smoothDelta2;
  }
  return std::max(kept, kKept);
}

void KlipperPlanner::flush(std::size_t keep) {
  const std::size_t n = queue_.size();
  if (n == 0) return;
  // From the last move to the first, as if the machine stopped after the last: each move's
  // start as high as the moves after it can slow down from, and its cruise as high as the
  // smoothed acceleration reaches; a move that can only slow down waits for the peak before it.
  double nextEnd2 = 0.0;
  double nextSmoothed2 = 0.0;
  double peak2 = 0.0;
  delayed_.clear();
  const auto resolve = [&](double cruise2) {
    for (auto d = delayed_.rbegin(); d != delayed_.rend(); ++d) {
      cruise2 = std::min(cruise2, d->start2);
      queue_[d->index].setJunction(std::min(d->start2, cruise2), cruise2,
                                   std::min(d->end2, cruise2));
    }
    delayed_.clear();
  };
  for (std::size_t i = n; i-- > 0;) {
    Move& m = queue_[i];
    const double reachableStart2 = nextEnd2 + m.delta2;
    const double start2 = std::min(m.maxStart2, reachableStart2);
    const double reachableSmoothed2 = nextSmoothed2 + m.smoothDelta2;
    const double smoothed2 = std::min(m.maxSmoothed2, reachableSmoothed2);
    if (smoothed2 < reachableSmoothed2) {
      if (smoothed2 + m.smoothDelta2 > nextSmoothed2 || !delayed_.empty()) {
        peak2 = std::min(m.maxCruise2, (smoothed2 + reachableSmoothed2) * 0.5);
        if (!delayed_.empty()) resolve(peak2);
      }
      const double cruise2 = std::min({(start2 + reachableStart2) * 0.5, m.maxCruise2, peak2});
      m.setJunction(std::min(start2, cruise2), cruise2, std::min(nextEnd2, cruise2));
    } else {
      delayed_.push_back({i, start2, nextEnd2});
    }
    nextEnd2 = start2;
    nextSmoothed2 = smoothed2;
  }
  // Moves at the queue's head that only slow down: each cruises at the speed it starts at.
  resolve(kNone);
  const std::size_t settled = n - std::min(keep, n);
  if (settled == 0) return;
  for (std::size_t i = 0; i < settled; ++i) {
    if (queue_[i].counted) seconds_ += queue_[i].time;
  }
  const double exit2 = queue_[settled - 1].exit2;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(settled));
  if (!queue_.empty()) {
    // The move settled last ends where the next now starts, whatever later moves allow.
    Move& front = queue_.front();
    front.maxStart2 = std::min(front.maxStart2, exit2);
    front.maxSmoothed2 = std::min(front.maxSmoothed2, front.maxStart2);
  }
}

void KlipperPlanner::stop() { flush(0); }

double KlipperPlanner::seconds() {
  stop();
  return seconds_;
}

}  // namespace pathwrangle
