#include "model/GCode.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pathwrangle {
namespace {

// True when the value equals its truncation to a 32-bit signed integer. Values outside that
// range count as fractional; NaN counts as whole, since it compares unordered.
bool hasNoFraction(float value) {
  if (std::isnan(value)) return true;
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return false;
  const float whole = static_cast<float>(static_cast<std::int32_t>(value));
  return value - whole == 0.0f;
}

}  // namespace

bool GCode::isDirectional() const { return letterIsOneOf(letter_, "XYZ"); }

bool GCode::isScaleable() const { return letterIsOneOf(letter_, "XYZIJKR"); }

bool GCode::isTranslatable() const { return letterIsOneOf(letter_, "XYZIJKRPFE"); }

bool GCode::scale(float factor) {
  const bool warn = value_ < 0.0f && isDirectional();
  value_ *= letter_ == "R" ? std::fabs(factor) : factor;
  return warn;
}

std::string GCode::stringValue() const {
  std::string text;
  appendText(&text);
  return text;
}

void GCode::appendText(std::string* out) const {
  out->append(letter_);
  // Longest text: a sign, 39 integer digits of FLT_MAX, a point and four decimals.
  char number[64];
  std::to_chars_result result;
  if (hasNoFraction(value_)) {
    result = std::to_chars(number, number + sizeof number, static_cast<double>(value_),
                           std::chars_format::fixed, 0);
  } else if (letter_ == "G" || letter_ == "M") {
    // Firmware reads every digit after the point as the subcode, so print the shortest
    // decimal that reads back as the same float rather than padding to four places.
    result = std::to_chars(number, number + sizeof number, value_, std::chars_format::fixed);
  } else {
    result = std::to_chars(number, number + sizeof number, static_cast<double>(value_),
                           std::chars_format::fixed, 4);
  }
  out->append(number, result.ptr);
}

}  // namespace pathwrangle
