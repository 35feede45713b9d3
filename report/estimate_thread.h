#pragma once

#include <utility>
#include <vector>

#include "platform/background_queue.h"
#include "report/job_estimate.h"
#include "report/plan_steps.h"

namespace pathwrangle {

/// A job's estimate (see JobEstimate) fed the steps of the lines in order on a thread of its
/// own, while the caller goes on.
class EstimateThread {
 public:
  /// The limits of `slicer` and `options`, the moves planned on up to `threads` threads; the
  /// room of the steps taken goes back to `pool`, when there is one.
  EstimateThread(const LimitValues& slicer, const LimitValues& options, unsigned threads,
                 PlanStepsPool* pool = nullptr)
      : estimate_(slicer, options, threads, pool),
        queue_([this](std::vector<PlanSteps>& batch) {
          for (PlanSteps& steps : batch) estimate_.take(std::move(steps));
        },
               4) {}

  /// Hands over the steps of the next lines.
  void take(std::vector<PlanSteps> batch) { queue_.add(std::move(batch)); }
  /// The estimate of every step handed over; none may be handed over after it.
  JobEstimate::Result result() {
    queue_.finish();
    return estimate_.result();
  }

 private:
  JobEstimate estimate_;
  BackgroundQueue<std::vector<PlanSteps>> queue_;  // last: it stops the thread first
};

}  // namespace pathwrangle
