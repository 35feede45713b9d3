#include "report/job_estimate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "report/klipper_planner.h"
#include "report/planner.h"

namespace pathwrangle {
namespace {

bool isMove(const PlanStep& step) {
  return step.kind == PlanStep::Kind::kMove || step.kind == PlanStep::Kind::kRapid;
}

// A feed as the planner takes it, to a 32-bit float's precision, as the words were read.
double asPlanned(double feed) { return static_cast<float>(feed); }

}  // namespace

JobEstimate::JobEstimate(const LimitValues& slicer, const LimitValues& options, unsigned threads,
                         PlanStepsPool* pool)
    : threads_(threads),
      pool_(pool),
      state_(slicer, options),
      machineAccel_(state_.value(Limit::kMachineAccel)) {}

JobEstimate::~JobEstimate() { collect(0); }

void JobEstimate::take(PlanSteps steps) {
  auto batch = std::make_shared<Batch>(state_);
  batch->first = moves_;
  // What the moves keep to, and where E goes, follow the steps one after another; the moves
  // themselves are planned later, a stretch at a time.
  for (const PlanStep& step : steps.steps) {
    if (isMove(step)) {
      if (step.delta[3] != 0.0f) {
        if (!firstE_) firstE_ = moves_;
        e_ += step.delta[3];
        mostE_ = std::max(mostE_, e_);
      }
      if (!(step.length > 0.0f)) continue;
      if (!firstE_) {
        // A machine's job at its feeds, summed as it goes: there is nothing to plan.
        if (machineAccel_ == 0.0) {
          const double perMinute = state_.machineFeed(step);
          if (perMinute > 0.0) machineSeconds_ += step.length * 60.0 / perMinute;
        }
        // And as a printer would run it at its feeds, for the stretches no printer plans
        // should an E come after they are handed out.
        const double printerPerMinute = state_.feed * state_.factor;
        if (printerPerMinute > 0.0) {
          const std::size_t stretch = moves_ / kStretch;
          if (unplanned_.size() <= stretch) unplanned_.resize(stretch + 1, 0.0);
          unplanned_[stretch] += step.length * 60.0 / printerPerMinute;
        }
      }
      ++moves_;
      continue;
    }
    EstimateState::Dwell dwell;
    if (state_.take(step, step.hasWords() ? &steps.words[step.words] : nullptr, &dwell)) {
      printerDwell_ += dwell.printer;
      machineDwell_ += dwell.machine;
      ++moves_;
    }
  }
  batch->moves = moves_ - batch->first;
  batch->steps = std::move(steps);
  // The room of its steps goes back once the last stretch that plans them is planned.
  batch->pool = pool_;
  if (batch->moves > 0) batches_.push_back(std::move(batch));
  while (ready()) dispatch();
}

// A stretch is handed out once the margin after it is taken too, and it is known whether a
// printer plans it.
bool JobEstimate::ready() const {
  const std::uint64_t end = (dispatched_ + 1) * kStretch + kMargin;
  return moves_ >= end && (firstE_ || moves_ >= std::max<std::uint64_t>(kHeld, end));
}

void JobEstimate::dispatch() {
  Stretch stretch;
  stretch.from = dispatched_ * kStretch;
  stretch.to = std::min<std::uint64_t>(stretch.from + kStretch, moves_);
  stretch.first = stretch.from > kMargin ? stretch.from - kMargin : 0;
  stretch.last = std::min<std::uint64_t>(stretch.to + kMargin, moves_);
  const std::uint64_t end = (dispatched_ + 1) * kStretch + kMargin;
  stretch.printer = firstE_ && *firstE_ < std::max<std::uint64_t>(kHeld, end);
  if (!stretch.printer) unplannedStretches_ = dispatched_ + 1;
  stretch.machineAccel = machineAccel_;
  ++dispatched_;
  for (const std::shared_ptr<const Batch>& batch : batches_) {
    if (batch->first >= stretch.last) break;
    if (batch->first + batch->moves > stretch.first) stretch.batches.push_back(batch);
  }
  // The next stretch plans from a margin before its own first move.
  const std::uint64_t next = stretch.to > kMargin ? stretch.to - kMargin : 0;
  while (!batches_.empty() && batches_.front()->first + batches_.front()->moves <= next) {
    batches_.pop_front();
  }
  // Only a stretch a planner plans needs planning.
  if (!stretch.printer && stretch.machineAccel == 0.0) return;
  if (threads_ > 1) {
    // The workers the run's passes share, beside the tallies.
    if (workers_ == nullptr) workers_ = &WorkerPool::shared(threads_);
    // The stretch lets its steps go before its time is told: the estimate, and the room its
    // steps go back to, may end as soon as it is.
    auto task = std::make_shared<std::packaged_task<Times()>>([s = std::move(stretch)]() mutable {
      const Times times = plan(s);
      s.batches.clear();
      return times;
    });
    planning_.push_back(task->get_future());
    workers_->run([task] { (*task)(); });
    collect(threads_);
  } else {
    collect(0);
    const Times times = plan(stretch);
    times_.printer += times.printer;
    times_.machine += times.machine;
  }
}

void JobEstimate::collect(std::size_t most) {
  while (planning_.size() > most) {
    const Times times = planning_.front().get();
    planning_.pop_front();
    times_.printer += times.printer;
    times_.machine += times.machine;
  }
}

JobEstimate::Times JobEstimate::plan(const Stretch& stretch) {
  Times times;
  EstimateState state = stretch.batches.front()->start;
  // The firmware's planner, or Klipper's once its limits are in force: the one left stops.
  PlannerLimits limits = state.printerLimits();
  Planner marlin(limits);
  KlipperPlanner klipper(limits);
  // No jerk for a machine: collinear moves run on, a corner stops.
  PlannerLimits machineLimits;
  machineLimits.printAccel = machineLimits.retractAccel = machineLimits.travelAccel =
      stretch.machineAccel;
  Planner machine(machineLimits);
  std::uint64_t n = stretch.batches.front()->first;
  for (const std::shared_ptr<const Batch>& batch : stretch.batches) {
    const PlanSteps& steps = batch->steps;
    for (const PlanStep& step : steps.steps) {
      if (n >= stretch.last) break;
      const bool planned = n >= stretch.first;
      const bool counted = n >= stretch.from && n < stretch.to;
      if (!isMove(step)) {
        EstimateState::Dwell dwell;
        const bool stops =
            state.take(step, step.hasWords() ? &steps.words[step.words] : nullptr, &dwell);
        if (stops) {
          if (planned) {
            marlin.stop();
            klipper.stop();
            machine.stop();
          }
          ++n;
        }
        if (step.hasWords() && stretch.printer) {
          const PlannerLimits now = state.printerLimits();
          if (now.klipper != limits.klipper) {
            if (limits.klipper) {
              klipper.stop();
            } else {
              marlin.stop();
            }
          }
          limits = now;
          marlin.limits() = limits;
          klipper.limits() = limits;
        }
        continue;
      }
      if (!(step.length > 0.0f)) continue;
      ++n;
      if (!planned) continue;
      const std::array<double, 4> delta = {step.delta[0], step.delta[1], step.delta[2],
                                           step.delta[3]};
      const double length = step.length;
      if (stretch.printer) {
        const bool still = delta[0] == 0.0 && delta[1] == 0.0 && delta[2] == 0.0;
        const MoveClass kind = still            ? MoveClass::kRetract
                               : delta[3] > 0.0 ? MoveClass::kPrint
                                                : MoveClass::kTravel;
        // A printer's G0 is a G1 at the same feed.
        const double feed = asPlanned(state.feed * state.factor / 60.0);
        if (limits.klipper) {
          klipper.move(delta, length, feed, kind, counted);
        } else {
          marlin.move(delta, length, feed, kind, counted);
        }
      }
      if (stretch.machineAccel > 0.0) {
        machine.move({delta[0], delta[1], delta[2], 0.0}, length,
                     asPlanned(state.machineFeed(step) / 60.0), MoveClass::kTravel, counted);
      }
    }
  }
  times.printer = marlin.seconds() + klipper.seconds();
  if (stretch.machineAccel > 0.0) times.machine = machine.seconds();
  return times;
}

JobEstimate::Result JobEstimate::result() {
  while (dispatched_ * kStretch < moves_) dispatch();
  collect(0);
  Result result;
  const bool printer = firstE_.has_value();
  result.dwellSeconds = printer ? printerDwell_ : machineDwell_;
  const double machine = machineAccel_ > 0.0 ? times_.machine : machineSeconds_;
  double passed = 0.0;  // a printer's moves in stretches handed out before its first E
  if (printer) {
    for (std::size_t i = 0; i < unplannedStretches_ && i < unplanned_.size(); ++i) {
      passed += unplanned_[i];
    }
  }
  result.seconds = (printer ? times_.printer + passed : machine) + result.dwellSeconds;
  if (printer && mostE_ > 0.0) result.filament = mostE_;
  result.limits = state_.values;
  result.sources = state_.sources;
  result.klipper = state_.klipper;
  return result;
}

}  // namespace pathwrangle
