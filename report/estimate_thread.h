#pragma once

#include "platform/background_blocks.h"
#include "report/job_estimate.h"
#include "report/plan_steps.h"

namespace pathwrangle {

/// A job's estimate (see JobEstimate) planned on a thread of its own, fed the steps of the
/// lines in order while the caller goes on.
class EstimateThread {
 public:
  /// The limits of `slicer` and `options`, the moves planned on up to `threads` threads.
  EstimateThread(const LimitValues& slicer, const LimitValues& options, unsigned threads);

  /// Hands over the steps of the next lines.
  void take(const PlanSteps& steps);
  /// Returns once every step handed over is planned. Nothing may be taken after it.
  void finish() { blocks_.finish(); }
  /// The estimate of every step, after finish() (which it calls).
  JobEstimate::Result result() {
    finish();
    return estimate_.result();
  }

 private:
  JobEstimate estimate_;
  BackgroundBlocks blocks_;  // last: it stops the thread before the estimate goes
};

}  // namespace pathwrangle
