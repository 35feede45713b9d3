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
