#include "cli/plan.h"

#include <cstdint>

#include "cli/output_name.h"
#include "texts/messages.h"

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

bool rewrites(const Options& options) {
  return options.requestedScale != 1.0f || !options.offsets.empty() || options.place.has_value();
}

RunPlan planRun(const Options& options, const InputFacts& input) {
  RunPlan plan;
  plan.inputPath = *options.inputPath;
  plan.keepComments = options.keepComments;
  plan.keep = options.keep || options.inPlace;
  plan.offsets = options.offsets;
  plan.translating = !options.offsets.empty();
  plan.quiet = options.quiet;
  plan.json = options.json;
  if (options.previewPath) plan.previewPath = *options.previewPath;
  plan.planarUnused = options.planar && effectiveFactor(options.requestedScale) == 1.0f;
  plan.place = options.place;
  plan.within = options.within;
  if (!rewrites(options)) return plan;

  plan.mode = RunPlan::Mode::kTransform;
  plan.factor = effectiveFactor(options.requestedScale);
  plan.scaling = !(plan.factor == 1.0f);
  plan.planar = options.planar && plan.scaling;
  plan.factors =
      plan.planar ? ScaleFactors::planar(plan.factor) : ScaleFactors::uniform(plan.factor);
  // A scale that resolves to 100% with nothing to translate still names and reports the file
  // as scaled: that is what was asked for.
  plan.scaledName = plan.scaling || (!plan.translating && !plan.place);

  const bool stream = input.standardInput || !input.regularFile;
  if (options.inPlace) {
    if (stream) plan.refusal = messages::kInPlaceNeedsAFile;
    plan.output = RunPlan::Output::kInPlace;
    plan.outputPath = input.resolvedPath;
  } else if (options.outputPath) {
    plan.output = *options.outputPath == kStandardStream ? RunPlan::Output::kStandardOutput
                                                         : RunPlan::Output::kFile;
    plan.outputPath = *options.outputPath;
  } else if (stream) {
    plan.output = RunPlan::Output::kStandardOutput;
  } else {
    plan.output = RunPlan::Output::kFile;
    plan.outputPath = plan.place && !plan.scaledName
                          ? placedOutputPathFor(plan.inputPath)
                          : outputPathFor(plan.inputPath, plan.scaledName, plan.factor);
  }
  plan.messagesToStandardError = plan.output == RunPlan::Output::kStandardOutput ||
                                 plan.output == RunPlan::Output::kInPlace || plan.json;
  if (plan.json && plan.output == RunPlan::Output::kStandardOutput) {
    plan.refusal = messages::kJsonAndGCode;
  }
  if (plan.place && stream) plan.refusal = messages::kPlaceNeedsAFile;
  if (plan.within && stream && plan.output == RunPlan::Output::kStandardOutput) {
    plan.refusal = messages::kWithinNeedsAFile;
  }
  return plan;
}

}  // namespace pathwrangle
