#pragma once

#include <array>
#include <cstdint>

namespace pathwrangle {

/// What a one-letter word is, by its letter. Every rule that depends on the letter alone lives
/// in this table; the modal state adds what depends on the line and the lines before it.
namespace letter_traits {
inline constexpr std::uint8_t kDirectional = 1;   ///< X, Y, Z: a position on an axis
inline constexpr std::uint8_t kScaleable = 2;     ///< directional and the arc words I J K R
inline constexpr std::uint8_t kTranslatable = 4;  ///< scaleable, and P, F, E: -t keys apply
inline constexpr std::uint8_t kRadius = 8;        ///< R: scaled by the factor's magnitude
inline constexpr std::uint8_t kSubcode = 16;      ///< G, M: digits after the point are a subcode
/// X Y Z I J K R, the codes G M, and L P Q E T: the path of a line's move, its kind or its
/// style (extruding, the tool) depends on the value; a feed, a speed or another axis does not.
inline constexpr std::uint8_t kShapesMotion = 32;
}  // namespace letter_traits

/// The traits of each byte taken as a one-letter word; 0 for letters with none.
inline constexpr std::array<std::uint8_t, 256> kLetterTraits = [] {
  using namespace letter_traits;
  std::array<std::uint8_t, 256> traits{};
  for (const char c : {'X', 'Y', 'Z'}) traits[c] = kDirectional | kScaleable | kTranslatable;
  for (const char c : {'I', 'J', 'K'}) traits[c] = kScaleable | kTranslatable;
  traits['R'] = kScaleable | kTranslatable | kRadius;
  for (const char c : {'P', 'F', 'E'}) traits[c] = kTranslatable;
  traits['G'] = traits['M'] = kSubcode;
  for (const char c : {'X', 'Y', 'Z', 'I', 'J', 'K', 'R', 'G', 'M', 'L', 'P', 'Q', 'E', 'T'}) {
    traits[c] |= kShapesMotion;
  }
  return traits;
}();

/// The traits of the byte `letter`.
constexpr std::uint8_t letterTraits(char letter) {
  return kLetterTraits[static_cast<unsigned char>(letter)];
}

/// The axis index (0 for X, 1 for Y, 2 for Z) of an axis letter, or -1.
constexpr int axisOf(char letter) {
  return letter == 'X' ? 0 : letter == 'Y' ? 1 : letter == 'Z' ? 2 : -1;
}

}  // namespace pathwrangle
