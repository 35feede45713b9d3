/*
 * Turns the options and the facts of the opened input into one plan that the rest of the run
 * follows. planRun first asks rewrites() whether there is an edit to make; without one it returns
 * a measuring plan early. Otherwise it settles the factor, then the output and its name, then the
 * message stream and any refusal, since each step reads what the earlier ones set.
 */
#include "cli/plan.h"

#include <cstdint>

#include "cli/output_name.h"
#include "cli/turn_options.h"
#include "platform/path.h"
#include "platform/worker_pool.h"
#include "texts/messages.h"

namespace pathwrangle {

float effectiveFactor(float requestedScale) {
  // Without this exit, 1 would pass as a whole percentage and give 0.01.
  if (requestedScale == 1.0f) return 1.0f;
  // Tested before the cast below, which is undefined outside the 32-bit range; NaN fails both
  // comparisons and is returned as it is.
  const bool inIntegerRange = requestedScale >= -2147483648.0f && requestedScale < 2147483648.0f;
  if (inIntegerRange &&
      requestedScale - static_cast<float>(static_cast<std::int32_t>(requestedScale)) == 0.0f) {
    return requestedScale / 100.0f;
  }
  return requestedScale;
}

bool rewrites(const Options& options) {
  // Compares the scale as typed, not the factor, so -s 100 counts as a rewrite though its factor
  // is 1.
  return options.requestedScale != 1.0f || !options.offsets.empty() || options.place.has_value() ||
         options.turn.has_value() || options.mirror.has_value();
}

RunPlan planRun(const Options& options, const InputFacts& input) {
  RunPlan plan;
  plan.inputPath = *options.inputPath;
  plan.keepComments = options.keepComments;
  plan.keep = options.keep || options.inPlace;
  plan.threads = options.threads ? *options.threads : usableCores();
  plan.offsets = options.offsets;
  plan.translating = !options.offsets.empty();
  plan.quiet = options.quiet;
  plan.json = options.json;
  plan.limits = options.limits;
  if (options.previewPath) plan.previewPath = *options.previewPath;
  plan.planarUnused = options.planar && effectiveFactor(options.requestedScale) == 1.0f;
  plan.place = options.place;
  plan.within = options.within;
  // What is set above serves both modes. A plan returned here keeps output kNone and an empty
  // refusal.
  if (!rewrites(options)) {
    plan.inPlaceUnused = options.inPlace;
    plan.messagesToStandardError = options.inPlace;
    return plan;
  }

  plan.mode = RunPlan::Mode::kTransform;
  plan.factor = effectiveFactor(options.requestedScale);
  plan.scaling = !(plan.factor == 1.0f);
  plan.defaultScaleNotice = !plan.scaling && (plan.translating || options.requestedScale != 1.0f);
  plan.planar = options.planar && plan.scaling;
  plan.factors =
      plan.planar ? ScaleFactors::planar(plan.factor) : ScaleFactors::uniform(plan.factor);
  // A scale that resolves to 100% with nothing to translate still names and reports the file
  // as scaled: that is what was asked for.
  plan.turning = options.turn.has_value();
  plan.mirroring = options.mirror.has_value();
  // Must follow the assignment of `factors` above, which replaces the whole struct.
  plan.factors.plane = PlaneMap::of(options.turn, options.mirror);
  plan.factors.whole = options.whole;
  plan.refuseNegativeZ = plan.factor < 0.0f && !plan.planar;
  plan.scaledName =
      plan.scaling || (!plan.translating && !plan.place && !plan.turning && !plan.mirroring);

  // A regular file redirected into standard input still counts as a stream.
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
    // A scale outranks placing in the name, and placing outranks a translation: -t with --align
    // gives '_placed'.
    plan.outputPath = plan.place && !plan.scaledName
                          ? placedOutputPathFor(plan.inputPath)
                          : outputPathFor(plan.inputPath, plan.scaledName, plan.factor);
    // With a turn alone, the path made above ends in '_translated', so the base comes from the
    // input path; part.gcode with -s 50 gives the base part_scaled-50pct.
    if (plan.turning || plan.mirroring) {
      // Named for each thing done, in the order done: "_translated" only if it was.
      const std::string base = plan.scaledName || plan.translating || plan.place
                                   ? deletingPathExtension(plan.outputPath)
                                   : deletingPathExtension(plan.inputPath);
      plan.outputPath = appendingPathExtension(base + turnNameSuffix(options.turn, options.mirror), "gcode");
    }
  }
  plan.messagesToStandardError = plan.output == RunPlan::Output::kStandardOutput ||
                                 plan.output == RunPlan::Output::kInPlace || plan.json;
  // Each check from here on overwrites an earlier refusal, so the last that applies is reported:
  // --align on a pipe with -s 0 gives the zero-scale message.
  if (plan.json && plan.output == RunPlan::Output::kStandardOutput) {
    plan.refusal = messages::kJsonAndGCode;
  }
  if (plan.place && stream) plan.refusal = messages::kPlaceNeedsAFile;
  if (plan.scaling && plan.factor == 0.0f) plan.refusal = messages::kZeroScale;
  // A stream cannot be read ahead of the rewriting, and standard output cannot take lines back
  // once the box is left.
  if (plan.within && stream && plan.output == RunPlan::Output::kStandardOutput) {
    plan.refusal = messages::kWithinNeedsAFile;
  }
  return plan;
}

bool openAgainAsPlanned(const RunPlan& plan, const LineReader& input, LineReader* again,
                        std::string* error) {
  if (!again->openAgain(input, error)) return false;
  if (plan.keep) again->keepBytes();
  return true;
}

}  // namespace pathwrangle
