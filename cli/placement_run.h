#pragma once

#include "cli/plan.h"
#include "rewrite/offsets.h"

namespace pathwrangle {

/// The offsets a transform run applies: those of -t and, with --align or --center, the
/// placing amounts that move the work box of the file, rewritten by those offsets and the
/// factors, to the place asked. The file is read for this once on its own; when it cannot be
/// read, nothing is added, and the rewriting reports why.
Offsets offsetsForRun(const RunPlan& plan);

}  // namespace pathwrangle
