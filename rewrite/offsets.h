#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/GCode.h"
#include "rewrite/amount_units.h"

namespace pathwrangle {

/// One amount to add: the word's letter selects the words to move and its value is the amount,
/// in `unit`. A placing amount is added after the scale, where an amount of -t is added before.
struct Offset : GCode {
  using GCode::GCode;
  Offset(std::string_view letter, float value, AmountUnit unitOfValue, bool placingAmount)
      : GCode(letter, value), unit(unitOfValue), placing(placingAmount) {}

  AmountUnit unit = AmountUnit::kFile;
  bool placing = false;
};

/// The amounts given with -t, in the order given, and any the run adds to place the job.
/// Several words may share a letter.
using Offsets = std::vector<Offset>;

/// Reads a -t text such as 'x:-10,y:10'. Every ','-separated piece, an empty one included,
/// gives one word: its letter is the piece's first ':'- or '='-separated part, trimmed of blanks
/// and tabs and upper-cased; its value is the leading number of the last part (the whole piece
/// when it holds neither ':' nor '='), with its unit when 'mm' or 'in' follows the number. So 'x'
/// gives X 0, 'x:1:2' gives X 2, 'x:1.5mm' gives X 1.5 in millimetres, and '' gives one word
/// with an empty letter, which matches nothing.
Offsets parseOffsets(std::string_view text);

/// Why `text` is no amount (of -s or of a -t key): messages::kNotANumber when it does not begin
/// with a number, messages::kNotFinite when that number is beyond 32-bit float; "" for an amount.
std::string_view amountProblem(std::string_view text);

/// Why `text` is no -t text, or "" when it is one. Each piece that is not empty (blanks and
/// tabs aside) must have as key one of the letters X Y Z I J K R P F E, either case, and an
/// amount text that is a number finite in 32-bit float, with nothing after it but a unit
/// (see unitAmountProblem).
std::string offsetsError(std::string_view text);

}  // namespace pathwrangle
