#pragma once

#include <string_view>

namespace pathwrangle {

/// The unit an amount of the command line is given in.
enum class AmountUnit : unsigned char {
  kFile,        ///< no unit: the units in force on each line of the file (G20 or G21)
  kMillimetre,  ///< 'mm'
  kInch,        ///< 'in'
};

/// A number of the command line with its unit.
struct UnitAmount {
  float value = 0.0f;
  AmountUnit unit = AmountUnit::kFile;
};

/// Reads an amount such as '10', '-0.02in' or '1.5e1 mm': the leading number, then blanks and
/// tabs, then 'mm' or 'in' (either case) or nothing, then blanks and tabs. Text that is not
/// such a unit leaves the unit kFile; unitAmountProblem tells whether the text is an amount.
UnitAmount readUnitAmount(std::string_view text);

/// Why `text` is no amount with a unit: messages::kNotANumber, messages::kNotFinite, or the
/// refusal of what follows the number when it is not 'mm' or 'in'; "" for an amount.
std::string_view unitAmountProblem(std::string_view text);

/// `amount` in the units of a line: inches when `inches` (G20), else millimetres. An amount
/// without a unit is taken as it is; the conversion is made in double and rounded once.
float amountIn(const UnitAmount& amount, bool inches);

/// `amount` in millimetres, an amount without a unit being in inches when `inches`.
double millimetresOf(const UnitAmount& amount, bool inches);

}  // namespace pathwrangle
