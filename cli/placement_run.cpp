#include "cli/placement_run.h"

#include <memory>
#include <optional>
#include <system_error>

#include "cli/block_runs.h"
#include "report/work_box.h"

namespace pathwrangle {

namespace {

// `input` taken up again from its start, bytes kept as the plan says; nothing when it cannot be.
std::unique_ptr<LineReader> readAgain(const RunPlan& plan, const LineReader& input) {
  auto again = std::make_unique<LineReader>();
  std::string error;
  if (!openAgainAsPlanned(plan, input, again.get(), &error)) return nullptr;
  return again;
}

// The file rewritten with `offsets`, measured on the run's threads, block by block, unless its
// edits follow the position along a turn or mirror.
std::optional<ResultBoxes> measureForPlacing(const RunPlan& plan, const Offsets& offsets,
                                             const LineReader& file) {
  const std::unique_ptr<LineReader> input = readAgain(plan, file);
  if (!input) return std::nullopt;
  if (plan.threads <= 1 || plan.factors.plane.active) {
    return measureResult(input.get(), offsets, plan.factors, plan.keep, plan.threads,
                         blockCutFor(plan.threads));
  }
  return measureRewrittenInBlocks(input.get(), offsets, plan.factors, plan.keep, plan.threads,
                                  blockCutFor(plan.threads));
}

}  // namespace

Offsets offsetsForRun(const RunPlan& plan, const LineReader& input) {
  Offsets offsets = plan.offsets;
  if (!plan.place) return offsets;
  const std::optional<ResultBoxes> result = measureForPlacing(plan, offsets, input);
  if (!result) return offsets;
  const Box& box = result->workBox();
  const Offsets placing = placingOffsets(*plan.place, box.min, box.max, box.axes, result->inches);
  offsets.insert(offsets.end(), placing.begin(), placing.end());
  return offsets;
}

}  // namespace pathwrangle

namespace pathwrangle {

std::string WithinRun::checkFirst(const RunPlan& plan, const Offsets& offsets,
                                  const LineReader& file) {
  const std::unique_ptr<LineReader> input = readAgain(plan, file);
  if (!input) return "";
  // On the run's threads, block by block, unless the edits follow the position along a turn
  // or mirror.
  if (plan.threads <= 1 || plan.factors.plane.active) {
    return checkResult(input.get(), offsets, plan.factors, *plan.within, plan.keep, plan.threads,
                       blockCutFor(plan.threads))
        .value_or("");
  }
  return checkRewrittenInBlocks(input.get(), offsets, plan.factors, *plan.within, plan.keep,
                                plan.threads, blockCutFor(plan.threads))
      .value_or("");
}

WithinRun::WithinRun(const RunPlan& plan, const LineTransformer& transformer,
                     const Offsets& offsets, LineWatch* other, const LineReader& input,
                     bool regularFile)
    : plan_(plan),
      offsets_(offsets),
      input_(input),
      other_(other),
      watching_(!regularFile),
      both_(nullptr, other) {
  if (!watching_) {
    // A run on one thread checks the file after the rewriting, on the caller's thread.
    if (plan.threads <= 1) return;
    try {
      reading_ = std::make_unique<BackgroundQueue<bool>>(
          [this](bool&) { leaving_ = checkFirst(plan_, offsets_, input_); }, 1);
      reading_->add(true);
    } catch (const std::system_error&) {
      // No thread to spare: finish() reads the file itself.
    }
    return;
  }
  check_ = std::make_unique<WithinWatch>(*plan.within, transformer, offsets, plan.factors);
  both_ = Both(check_.get(), other);
}

WithinRun::~WithinRun() = default;

std::string WithinRun::finish() {
  if (watching_) return check_->finish().leaving();
  if (reading_) {
    reading_->finish();
    reading_.reset();
    return leaving_;
  }
  return checkFirst(plan_, offsets_, input_);
}

}  // namespace pathwrangle
