#include "tool/plan.h"

#include <cstdint>

#include "tool/output_name.h"

namespace pathwrangle {

float effectiveFactor(float requestedScale) {
  if (requestedScale == 1.0f) return 1.0f;
  const bool inIntegerRange = requestedScale >= -2147483648.0f && requestedScale < 2147483648.0f;
  if (inIntegerRange &&
      requestedScale - static_cast<float>(static_cast<std::int32_t>(requestedScale)) == 0.0f) {
    return requestedScale / 100.0f;
  }
  return requestedScale;
}

RunPlan planRun(const Options& options) {
  RunPlan plan;
  plan.inputPath = *options.inputPath;
  plan.keepComments = options.keepComments;
  plan.offsets = options.offsets;
  plan.translating = !options.offsets.empty();
  if (options.requestedScale == 1.0f && !plan.translating) return plan;

  plan.mode = RunPlan::Mode::kTransform;
  plan.factor = effectiveFactor(options.requestedScale);
  plan.factors = ScaleFactors::uniform(plan.factor);
  plan.scaling = !(plan.factor == 1.0f);
  // A scale that resolves to 100% with nothing to translate still names and reports the file
  // as scaled: that is what was asked for.
  plan.scaledName = plan.scaling || !plan.translating;
  plan.outputPath = outputPathFor(plan.inputPath, plan.scaledName, plan.factor);
  return plan;
}

}  // namespace pathwrangle
