#include "model/GCode.h"

#include <cmath>

#include "platform/number_text.h"

namespace pathwrangle {

bool GCode::scale(float factor) {
  const bool warn = value_ < 0.0f && isDirectional();
  value_ *= (traits() & letter_traits::kRadius) != 0 ? std::fabs(factor) : factor;
  return warn;
}

std::string GCode::stringValue() const {
  std::string text;
  appendText(&text);
  return text;
}

char* GCode::writeNumber(char* out) const {
  // Firmware reads every digit after the point of a G or M word as the subcode, so a fractional
  // one gets the shortest decimal that reads back as the same float rather than four places.
  const bool subcode = (traits() & letter_traits::kSubcode) != 0;
  return writeWordNumber(out, value_, subcode);
}

void GCode::appendText(std::string* out) const {
  char number[kNumberTextCapacity];
  const char* end = writeNumber(number);
  out->append(letter_);
  out->append(number, static_cast<std::size_t>(end - number));
}

}  // namespace pathwrangle
