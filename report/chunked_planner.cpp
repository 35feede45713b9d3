/*
 * Numbers moves and stops as they come, each with the index of the limits in force, and sums the
 * time of planning them stretch by stretch. push() fills window_, dispatch() copies a stretch with
 * its margins out of it and drops what no later stretch needs, and plan() works on that copy
 * alone, so it can run on another thread. Nothing is planned before start(), and seconds() hands
 * out the remainder and waits for it.
 */
#include "report/chunked_planner.h"

#include <algorithm>
#include <utility>

#include "report/klipper_planner.h"

namespace pathwrangle {

ChunkedPlanner::ChunkedPlanner(const PlannerLimits& limits, unsigned threads)
    : threads_(threads), limits_{limits} {}

// Waits for the stretches still being planned.
ChunkedPlanner::~ChunkedPlanner() { collect(0); }

void ChunkedPlanner::setLimits(const PlannerLimits& limits) {
  if (!(limits == limits_.back())) limits_.push_back(limits);
}

void ChunkedPlanner::move(const std::array<double, 4>& delta, double distance, double feed,
                          MoveClass kind) {
  // The negated comparisons turn away a NaN as well as zero and negative values.
  if (!(distance > 0.0) || !(feed > 0.0)) return;
  Input input{};
  for (std::size_t a = 0; a < 4; ++a) input.delta[a] = static_cast<float>(delta[a]);
  input.distance = static_cast<float>(distance);
  input.feed = static_cast<float>(feed);
  input.kind = kind;
  push(input);
}

void ChunkedPlanner::stop() {
  Input input{};
  input.stop = true;
  push(input);
}

// A stretch is handed out once the margin after it is given too.
void ChunkedPlanner::push(Input input) {
  // Inputs dropped here get no number, so those in window_ run on without a gap.
  if (!started_ && given_ >= kHeld) return;
  input.limits = static_cast<std::uint32_t>(limits_.size() - 1);
  window_.push_back(input);
  ++given_;
  if (started_ && given_ >= (dispatched_ + 1) * kStretch + kMargin) dispatch();
}

void ChunkedPlanner::start() {
  if (started_) return;
  started_ = true;
  while (given_ >= (dispatched_ + 1) * kStretch + kMargin) dispatch();
}

void ChunkedPlanner::dispatch() {
  // With dispatched_ at 1 and enough inputs given, this counts 32768 to 65535 and plans 31744 to
  // 66559; within the copy the counted ones start at 1024 and end before 33792.
  const std::uint64_t from = dispatched_ * kStretch;
  const std::uint64_t to = std::min<std::uint64_t>(from + kStretch, given_);
  const std::uint64_t first = from > kMargin ? from - kMargin : 0;
  const std::uint64_t last = std::min<std::uint64_t>(to + kMargin, given_);
  Stretch stretch;
  const auto at = [&](std::uint64_t n) {
    return window_.begin() + static_cast<std::ptrdiff_t>(n - base_);
  };
  stretch.inputs.assign(at(first), at(last));
  stretch.countedFrom = static_cast<std::size_t>(from - first);
  stretch.countedTo = static_cast<std::size_t>(to - first);
  stretch.firstLimits = stretch.inputs.front().limits;
  // Indices never fall from one input to the next, so the first and last bound the range. It is a
  // copy because setLimits() may reallocate limits_ while a task runs.
  stretch.limits.assign(limits_.begin() + stretch.firstLimits,
                        limits_.begin() + stretch.inputs.back().limits + 1);
  ++dispatched_;
  if (threads_ > 1) {
    planning_.push_back(
        std::async(std::launch::async, [s = std::move(stretch)] { return plan(s); }));
    collect(threads_);
  } else {
    seconds_ += plan(stretch);
  }
  // What the next stretch plans starts a margin before it.
  const std::uint64_t keep = to > kMargin ? to - kMargin : 0;
  if (keep > base_) {
    // at() counts from base_, so the erase has to come before base_ moves.
    window_.erase(window_.begin(), at(keep));
    base_ = keep;
  }
}

void ChunkedPlanner::collect(std::size_t most) {
  while (planning_.size() > most) {
    seconds_ += planning_.front().get();
    planning_.pop_front();
  }
}

double ChunkedPlanner::plan(const Stretch& stretch) {
  std::uint32_t limits = stretch.firstLimits;
  // The firmware's planner, or Klipper's once its limits are in force: the one left stops.
  Planner marlin(stretch.limits.front());
  KlipperPlanner klipper(stretch.limits.front());
  bool klipperOn = stretch.limits.front().klipper;
  for (std::size_t i = 0; i < stretch.inputs.size(); ++i) {
    const Input& input = stretch.inputs[i];
    if (input.limits != limits) {
      limits = input.limits;
      const PlannerLimits& now = stretch.limits[limits - stretch.firstLimits];
      if (now.klipper != klipperOn) {
        if (klipperOn) {
          klipper.stop();
        } else {
          marlin.stop();
        }
        klipperOn = now.klipper;
      }
      // The idle planner takes the limits too, so it is up to date when a later change switches to
      // it.
      marlin.limits() = now;
      klipper.limits() = now;
    }
    if (input.stop) {
      marlin.stop();
      klipper.stop();
      continue;
    }
    const std::array<double, 4> delta = {input.delta[0], input.delta[1], input.delta[2],
                                         input.delta[3]};
    const bool counted = i >= stretch.countedFrom && i < stretch.countedTo;
    if (klipperOn) {
      klipper.move(delta, input.distance, input.feed, input.kind, counted);
    } else {
      marlin.move(delta, input.distance, input.feed, input.kind, counted);
    }
  }
  return marlin.seconds() + klipper.seconds();
}

// Stretches without a full margin after them are still waiting: with 33000 inputs, two go out
// here, the second counting 232.
double ChunkedPlanner::seconds() {
  if (!started_) return 0.0;
  while (dispatched_ * kStretch < given_) dispatch();
  collect(0);
  return seconds_;
}

}  // namespace pathwrangle
