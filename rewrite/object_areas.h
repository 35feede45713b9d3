#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "rewrite/word_edits.h"

namespace pathwrangle {

/// True when `piece` is Klipper's EXCLUDE_OBJECT_DEFINE command (any case, blanks before it),
/// which states an object's outline in positions of its own, outside axis words.
bool isExcludeObjectDefine(std::string_view piece);

/// Calls `each(from, end)` for each CENTER= and POLYGON= parameter of the EXCLUDE_OBJECT_DEFINE
/// line `piece`, in order: the parameter's value, x,y pairs of numbers, stands at
/// piece[from, end).
void forEachPositionParameter(std::string_view piece,
                              const std::function<void(std::size_t, std::size_t)>& each);

/// Appends the EXCLUDE_OBJECT_DEFINE line `piece` to `*out` with every x,y pair of its CENTER
/// and POLYGON values moved as absolute X and Y work positions by `positions` (the table of
/// such positions), each number rewritten where it stands (see appendRewrittenNumber, `inch`
/// when G20 is in force); the rest of the line is kept as written. Returns true when a number
/// changed. When `beyondFloat` is given, it is set when a number left the range of a float.
bool appendMovedObjectDefine(std::string_view piece, const WordEdits::Table& positions, bool inch,
                             std::string* out, bool* beyondFloat = nullptr);

}  // namespace pathwrangle
