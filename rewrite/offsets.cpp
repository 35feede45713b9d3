/*
 * Reads the amounts of a -t text and tells what is wrong with such a text. The parser takes
 * whatever it is given and reports nothing, so bad input has to be caught by the separate check.
 * Both cut the text at commas and separators in the same way, and must go on doing so for the
 * check to vouch for what the parser reads.
 */
#include "rewrite/offsets.h"

#include <cmath>
#include <string>

#include "model/letters.h"
#include "platform/leading_number.h"
#include "platform/upper_case.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Offsets parseOffsets(std::string_view text) {
  Offsets offsets;
  std::string upper;
  // Ends after the piece that no comma follows, so 'x:1,' gives two words, the second with an
  // empty letter.
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    const std::string_view key = piece.substr(0, piece.find_first_of(":="));
    const std::size_t lastSeparator = piece.find_last_of(":=");
    const std::string_view amount =
        lastSeparator == std::string_view::npos ? piece : piece.substr(lastSeparator + 1);
    const UnitAmount value = readUnitAmount(amount);
    // `upper` is scratch space reused from piece to piece. The false marks an amount added before
    // the scale.
    offsets.emplace_back(upperCase(trimBlanks(key), &upper), value.value, value.unit, false);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return offsets;
}

std::string_view amountProblem(std::string_view text) {
  if (!hasLeadingNumber(text)) return messages::kNotANumber;
  if (!std::isfinite(leadingNumber(text))) return messages::kNotFinite;
  return "";
}

std::string offsetsError(std::string_view text) {
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    // Blank pieces pass, though parseOffsets still makes a word of each.
    if (!trimBlanks(piece).empty()) {
      const std::string_view key = trimBlanks(piece.substr(0, piece.find_first_of(":=")));
      const std::size_t lastSeparator = piece.find_last_of(":=");
      const std::string_view amount =
          lastSeparator == std::string_view::npos ? piece : piece.substr(lastSeparator + 1);
      // The size test comes first, as an empty key has no key[0]. Clearing bit 0x20 makes a small
      // letter a capital: 'x' (0x78) becomes 'X' (0x58).
      const bool letter = key.size() == 1 && (letterTraits(static_cast<char>(key[0] & ~0x20)) &
                                              letter_traits::kTranslatable) != 0;
      if (!letter) return messages::invalidOffsetKey(piece, key);
      const std::string_view problem = unitAmountProblem(amount);
      if (!problem.empty()) return messages::invalidOffset(piece, problem);
    }
    if (comma == std::string_view::npos) return "";
    text.remove_prefix(comma + 1);
  }
}

}  // namespace pathwrangle
