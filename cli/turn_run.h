#pragma once

#include <cstdint>
#include <string>

#include "cli/options.h"
#include "cli/plan.h"
#include "platform/line_reader.h"
#include "rewrite/line_transform.h"

namespace pathwrangle {

/// The line the user is shown for a refusal of `why` on line `line`.
std::string refusalMessage(LineTransformer::Refusal why, std::uint64_t line);

/// Has `*transformer` refuse and watch for the scale's traps of `plan`: a Z word that a
/// negative factor without -p negates, and E words that a scale without -p leaves as they are.
void setScaleTraps(const RunPlan& plan, LineTransformer* transformer);

/// A transformer of `plan` with `offsets`, recording into `record`, that refuses what the plan
/// refuses (arcs outside XY with -p, Z under a negative factor, polar moves when the job is
/// placed or checked) and keeps bytes and follows positions as it asks.
std::unique_ptr<LineTransformer> plannedTransformer(const RunPlan& plan, const Offsets& offsets,
                                                    GCodeArray* record);

/// For G-code written to standard output, which cannot take back what it was given: why the
/// input file would be refused part way (a turn that meets an unknown position, a negative
/// scale that meets Z), found by rewriting it once without writing; "" when it would not be.
/// `*followPositions` is set when it goes through only if the tool's position is followed
/// (see RunPlan::followPositions). The file is read from `input`, the run's input open.
std::string refusalBeforeStreaming(const RunPlan& plan, const LineReader& input,
                                   bool* followPositions);

/// Prints the notice that a whole-number -s from 2 to 9 is read as a percentage.
void noticePercentScale(const Options& options, const RunPlan& plan);

}  // namespace pathwrangle
