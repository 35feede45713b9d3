/*
 * Reads a command-line amount as a number with a unit and converts it between millimetres and
 * inches. The leading number is measured first, and what stands after it decides the unit. Reading
 * reports no error, so the text has to pass unitAmountProblem for the result of readUnitAmount to
 * mean anything. The conversions take the units in force as a flag.
 */
#include "rewrite/amount_units.h"

#include <cmath>
#include <cstddef>

#include "platform/leading_number.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

constexpr double kMillimetresPerInch = 25.4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the leading number of `text` as leadingNumber reads it, white space before it
// included; 0 when there is none.
std::size_t numberLength(std::string_view text) {
  // Has to stop where leadingNumber does, since the remainder is read as the unit: "1.5e1 mm"
  // gives 5 and leaves " mm".
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
  }
  // A sign or a point without a digit is no number: "-." gives 0.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // The exponent counts once a digit follows it; "2e+" stays at length 1, and its "e+" is then
    // no unit.
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool sameLetters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Setting bit 0x20 turns an ASCII capital into its small letter ('M' 0x4D into 'm' 0x6D), so
    // `lower` must be in small letters.
    if ((text[i] | 0x20) != lower[i]) return false;
  }
  return true;
}

// The unit named by what follows the number, or false when it names none.
bool unitOf(std::string_view rest, AmountUnit* unit) {
  rest = trimmed(rest);
  if (rest.empty()) {
    *unit = AmountUnit::kFile;
  } else if (sameLetters(rest, "mm")) {
    *unit = AmountUnit::kMillimetre;
  } else if (sameLetters(rest, "in")) {
    *unit = AmountUnit::kInch;
  } else {
    // `*unit` is left untouched here.
    return false;
  }
  return true;
}

}  // namespace

UnitAmount readUnitAmount(std::string_view text) {
  UnitAmount amount;
  amount.value = leadingNumber(text);
  const std::size_t length = numberLength(text);
  if (length > 0 && !unitOf(text.substr(length), &amount.unit)) amount.unit = AmountUnit::kFile;
  return amount;
}

std::string_view unitAmountProblem(std::string_view text) {
  if (!hasLeadingNumber(text)) return messages::kNotANumber;
  if (!std::isfinite(leadingNumber(text))) return messages::kNotFinite;
  AmountUnit unit;
  if (!unitOf(text.substr(numberLength(text)), &unit)) return messages::kNotAUnit;
  return "";
}

float amountIn(const UnitAmount& amount, bool inches) {
  switch (amount.unit) {
    case AmountUnit::kMillimetre:
      // 10 mm on an inch line is 10 / 25.4, about 0.3937.
      return inches ? static_cast<float>(amount.value / kMillimetresPerInch) : amount.value;
    case AmountUnit::kInch:
      return inches ? amount.value : static_cast<float>(amount.value * kMillimetresPerInch);
    case AmountUnit::kFile:
      break;
  }
  return amount.value;
}

double millimetresOf(const UnitAmount& amount, bool inches) {
  // Unlike in amountIn, a bare number is converted too: 2 with `inches` set gives 50.8.
  const bool inInches =
      amount.unit == AmountUnit::kInch || (amount.unit == AmountUnit::kFile && inches);
  return inInches ? amount.value * kMillimetresPerInch : amount.value;
}

}  // namespace pathwrangle
