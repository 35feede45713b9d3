#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/GCode.h"

namespace pathwrangle {

/// The amounts given with -t, in the order given: each word's letter selects the words to move
/// and its value is the amount to add. Several words may share a letter.
using Offsets = std::vector<GCode>;

/// Reads a -t text such as 'x:-10,y:10'. Every ','-separated piece, an empty one included,
/// gives one word: its letter is the piece's first ':'- or '='-separated part, trimmed of blanks
/// and tabs and upper-cased; its value is the leading number of the last part (the whole piece
/// when it holds neither ':' nor '='). So 'x' gives X 0, 'x:1:2' gives X 2, and '' gives one
/// word with an empty letter, which matches nothing.
Offsets parseOffsets(std::string_view text);

/// Why `text` is no amount (of -s or of a -t key): messages::kNotANumber when it does not begin
/// with a number, messages::kNotFinite when that number is beyond 32-bit float; "" for an amount.
std::string_view amountProblem(std::string_view text);

/// Why `text` is no -t text, or "" when it is one. Each piece that is not empty (blanks and
/// tabs aside) must have as key one of the letters X Y Z I J K R P F E, either case, and an
/// amount text that begins with a number whose value is finite in 32-bit float.
std::string offsetsError(std::string_view text);

}  // namespace pathwrangle
