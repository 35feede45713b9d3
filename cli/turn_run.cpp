#include "cli/turn_run.h"

#include <memory>
#include <string_view>

#include "cli/block_runs.h"
#include "cli/console.h"
#include "model/GCodeArray.h"
#include "platform/line_reader.h"
#include "texts/messages.h"

namespace pathwrangle {

std::string refusalMessage(LineTransformer::Refusal why, std::uint64_t line) {
  switch (why) {
    case LineTransformer::Refusal::kNotFinite:
      return messages::notFiniteResult(line);
    case LineTransformer::Refusal::kUnknownPosition:
      return messages::unknownPosition(line);
    case LineTransformer::Refusal::kTurnedArc:
      return messages::turnedArc(line);
    case LineTransformer::Refusal::kLongLine:
      return messages::lineTooLong(line);
    case LineTransformer::Refusal::kNegativeZ:
      return messages::negativeScaleWithZ(line);
    case LineTransformer::Refusal::kMappedParameters:
      return messages::mappedParameters(line);
    case LineTransformer::Refusal::kPolarPosition:
      return messages::polarPosition(line);
    case LineTransformer::Refusal::kPolarRepeats:
      return messages::polarRepeats(line);
    case LineTransformer::Refusal::kPolarParameters:
      return messages::polarParameters(line);
    case LineTransformer::Refusal::kPolarPlaced:
      return messages::polarPlaced(line);
    case LineTransformer::Refusal::kArcOutsideXy:
    case LineTransformer::Refusal::kNone:
      break;
  }
  return messages::planarArc(line);
}

void setScaleTraps(const RunPlan& plan, LineTransformer* transformer) {
  if (plan.refuseNegativeZ) transformer->refuseNegativeZ();
  if (plan.scaling && !plan.planar && !plan.quiet) transformer->watchExtrusion();
  if (plan.mirroring && !plan.quiet) transformer->watchCutting();
}

std::unique_ptr<LineTransformer> plannedTransformer(const RunPlan& plan, const Offsets& offsets,
                                                    GCodeArray* record) {
  auto made = std::make_unique<LineTransformer>(offsets, plan.factors, plan.keepComments, record);
  if (plan.planar) made->refuseArcsOutsideXy();
  if (plan.refuseNegativeZ) made->refuseNegativeZ();
  if (plan.keep) made->keepBytes();
  if (plan.followPositions) made->followPositions();
  if (plan.place || plan.within) made->refusePolarMoves();
  return made;
}

namespace {

// True when the file `file` has open holds an '@' or a '^', which LinuxCNC's polar words begin
// with: a run that moves them may refuse a line of them. A file that cannot be read holds none
// here.
bool mayHoldPolarWords(const LineReader& file) {
  LineReader input;
  std::string error;
  if (!input.openAgain(file, &error)) return false;
  ByteBlock block;
  std::uint64_t offset = 0;
  bool last = false;
  while (input.nextBlock(std::size_t{1} << 20, &block, &offset, &last)) {
    const std::string_view bytes = block.view();
    // Two memchr scans: find_first_of tests the bytes one at a time.
    if (bytes.find('@') != std::string_view::npos || bytes.find('^') != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string refusalBeforeStreaming(const RunPlan& plan, const LineReader& file,
                                   bool* followPositions) {
  if (!plan.refuseNegativeZ && !plan.factors.plane.active && !mayHoldPolarWords(file)) {
    return "";
  }
  LineReader input;
  std::string error;
  if (!openAgainAsPlanned(plan, file, &input, &error)) return "";
  const TransformerMaker make = [&plan](GCodeArray* record) {
    return plannedTransformer(plan, plan.offsets, record);
  };
  // Standard output cannot take back what it was given: a refused line is said before
  // anything is written, even of a file that the run would then find it cannot read.
  const TransformOutcome outcome = transformInBlocks(
      &input, make, plan.keep, plan.threads, blockCutFor(plan.threads), [](std::string_view) {});
  if (outcome.refusedLine == 0) return "";
  if (outcome.refusal == LineTransformer::Refusal::kPolarPosition && !plan.followPositions) {
    // Polar words that count from where the tool stands: the file read again, following it.
    RunPlan following = plan;
    following.followPositions = true;
    const std::string refusal = refusalBeforeStreaming(following, file, followPositions);
    *followPositions = refusal.empty();
    return refusal;
  }
  return refusalMessage(outcome.refusal, outcome.refusedLine);
}

void noticePercentScale(const Options& options, const RunPlan& plan) {
  const float scale = options.requestedScale;
  for (int n = 2; n <= 9; ++n) {
    // Whole numbers this small are exact in float, so equality is reliable: 3 matches once, while
    // 2.5 and 10 match nothing.
    if (scale == static_cast<float>(n)) {
      Console(plan.quiet, plan.messagesToStandardError).notice(messages::percentScale(n));
    }
  }
}

}  // namespace pathwrangle
