#include "cli/placement_run.h"

#include <optional>

#include "report/work_box.h"

namespace pathwrangle {

Offsets offsetsForRun(const RunPlan& plan) {
  Offsets offsets = plan.offsets;
  if (!plan.place) return offsets;
  const std::optional<ResultBoxes> result = measureResult(plan.inputPath, offsets, plan.factors);
  if (!result) return offsets;
  const Box& box = result->workBox();
  const Offsets placing = placingOffsets(*plan.place, box.min, box.max, box.axes, result->inches);
  offsets.insert(offsets.end(), placing.begin(), placing.end());
  return offsets;
}

}  // namespace pathwrangle

namespace pathwrangle {

std::string WithinRun::checkFirst(const RunPlan& plan, const Offsets& offsets) {
  return checkResult(plan.inputPath, offsets, plan.factors, *plan.within).value_or("");
}

WithinRun::WithinRun(const RunPlan& plan, const LineTransformer& transformer,
                     const Offsets& offsets, LineWatch* other)
    : check_(*plan.within, transformer, offsets, plan.factors), both_(&check_, other) {}

}  // namespace pathwrangle
