#pragma once

#include <string>
#include <string_view>

#include "model/letters.h"

namespace pathwrangle {

/// The line printed each time a negative X, Y or Z value is scaled.
inline constexpr std::string_view kNegativeDirectionalWarning =
    "Warning: negative directional value found. Scaling it anyway.";

/// One word of G-code: a letter text and a 32-bit float value. The letter is normally one
/// upper-case character, but any text is stored as given; letters compare case-sensitively.
class GCode {
 public:
  GCode() = default;
  GCode(std::string_view letter, float value) : letter_(letter), value_(value) {}

  const std::string& letter() const { return letter_; }
  void setLetter(std::string_view letter) {
    if (letter.size() == 1) {
      setLetter(letter[0]);
    } else {
      letter_.assign(letter);
    }
  }
  void setLetter(char letter) {
    // Parsed letters are one character: overwrite it in place rather than reassign.
    if (letter_.size() == 1) {
      letter_[0] = letter;
    } else {
      letter_.assign(1, letter);
    }
  }
  float value() const { return value_; }
  void setValue(float value) { value_ = value; }

  /// X, Y or Z: a move along an axis.
  bool isDirectional() const { return (traits() & letter_traits::kDirectional) != 0; }
  /// Directional, or an arc word (I, J, K centre offsets, R radius): scaled with the drawing.
  bool isScaleable() const { return (traits() & letter_traits::kScaleable) != 0; }
  /// Scaleable, or P, F or E: words an offset can be added to.
  bool isTranslatable() const { return (traits() & letter_traits::kTranslatable) != 0; }

  /// Adds `amount` to the value, in float.
  void translate(float amount) { value_ += amount; }

  /// Multiplies the value by `factor`, in float; an R word by the factor's magnitude, because
  /// the sign of an arc radius chooses between the short and the long arc. Returns true when
  /// the word is directional and its value was below zero before the multiplication, the case
  /// that deserves the negative-value warning.
  bool scale(float factor);

  /// The word as text: the letter, then the number with no decimals when the value is whole
  /// (or NaN), else with four. G and M words keep a fractional subcode exactly ('M862.1').
  std::string stringValue() const;

  /// Appends stringValue() to `*out` without allocating a temporary.
  void appendText(std::string* out) const;

  /// Writes the number of stringValue(), without the letter, at `out` (which must have room
  /// for kNumberTextCapacity characters) and returns the end of the text.
  char* writeNumber(char* out) const;

 private:
  // The letter traits of the single-letter word `letter_`, 0 for any other letter text.
  unsigned traits() const { return letter_.size() == 1 ? letterTraits(letter_[0]) : 0; }

  std::string letter_;
  float value_ = 0.0f;
};

}  // namespace pathwrangle
