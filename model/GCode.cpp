#include "model/GCode.h"

#include <cmath>
#include <cstdint>

#include "platform/number_text.h"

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

bool GCode::scale(float factor) {
  const bool warn = value_ < 0.0f && isDirectional();
  value_ *= letter_.size() == 1 && letter_[0] == 'R' ? std::fabs(factor) : factor;
  return warn;
}

std::string GCode::stringValue() const {
  std::string text;
  appendText(&text);
  return text;
}

char* GCode::writeNumber(char* out) const {
  if (hasNoFraction(value_)) return writeWholeNumber(out, value_);
  if (letter_.size() == 1 && (letter_[0] == 'G' || letter_[0] == 'M')) {
    // Firmware reads every digit after the point as the subcode, so print the shortest
    // decimal that reads back as the same float rather than padding to four places.
    return writeShortestFixed(out, value_);
  }
  return writeFourDecimals(out, value_);
}

void GCode::appendText(std::string* out) const {
  char number[kNumberTextCapacity];
  const char* end = writeNumber(number);
  out->append(letter_);
  out->append(number, static_cast<std::size_t>(end - number));
}

}  // namespace pathwrangle
