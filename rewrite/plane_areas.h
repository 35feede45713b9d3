#pragma once

#include <string>
#include <string_view>

#include "model/GCodeArray.h"
#include "rewrite/plane_map.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

/// Appends the EXCLUDE_OBJECT_DEFINE line `piece` to `*out` with every x,y pair of its CENTER
/// and POLYGON values moved by `positions` (the table of absolute work positions) and then
/// mapped by `map`, each number rewritten where it stands (`inch` when G20 is in force).
/// Returns true when a number left the range of a float (see leavesFloatRange).
bool appendMappedObjectDefine(std::string_view piece, const WordEdits::Table& positions,
                              const PlaneMap& map, bool inch, std::string* out);

/// The print area X Y W H of an M555 line, its words already edited, made the box around the
/// rectangle mapped by `map` (in the units of `inch` lines). Returns false, changing nothing,
/// unless all four words stand on the line.
bool mapPrintArea(const PlaneMap& map, bool inch, double* x, double* y, double* w, double* h);

/// `*record`, an M555 line with its words edited, with its area mapped as mapPrintArea says.
void mapPrintAreaRecord(const PlaneMap& map, bool inch, GCodeArray* record);

/// Appends the M555 line `piece` to `*out`, its X Y W H edited by `table` and mapped as
/// mapPrintArea says, each number rewritten where it stands; every other byte is kept. Returns
/// true when a number left the range of a float (see leavesFloatRange).
bool appendMappedPrintArea(std::string_view piece, const WordEdits::Table& table,
                           const PlaneMap& map, bool inch, std::string* out);

}  // namespace pathwrangle
