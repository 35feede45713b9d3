#include "platform/leading_number.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace pathwrangle {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Called only when the text is out of the float range: tells overflow from underflow by the
// decimal exponent of the first significant digit. The two out-of-range regions lie far on
// either side of 1, so its sign is enough.
bool overflows(const char* mantissa, const char* mantissaEnd, const char* exponentEnd) {
  std::int64_t position = 0;  // decimal exponent of the digit under the cursor
  const char* point = mantissa;
  while (point != mantissaEnd && *point != '.') ++point;
  position = (point - mantissa) - 1;
  std::int64_t significant = 0;
  bool found = false;
  for (const char* p = mantissa; p != mantissaEnd; ++p) {
    if (*p == '.') continue;
    if (*p != '0') {
      significant = position;
      found = true;
      break;
    }
    --position;
  }
  if (!found) return false;
  std::int64_t exponent = 0;
  const char* p = mantissaEnd;
  if (p != exponentEnd) {
    ++p;  // the 'e'
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; p != exponentEnd; ++p) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return significant + exponent >= 0;
}

}  // namespace

float leadingNumber(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && isAsciiSpace(*p)) ++p;

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

  const char* const mantissa = p;
  while (p != end && isDigit(*p)) ++p;
  const bool integerDigits = p != mantissa;
  bool fractionDigits = false;
  if (p != end && *p == '.') {
    const char* fraction = p + 1;
    while (fraction != end && isDigit(*fraction)) ++fraction;
    fractionDigits = fraction != p + 1;
    if (integerDigits || fractionDigits) p = fraction;
  }
  if (!integerDigits && !fractionDigits) return 0.0f;

  const char* const mantissaEnd = p;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    if (exponent != end && (*exponent == '+' || *exponent == '-')) ++exponent;
    const char* digits = exponent;
    while (exponent != end && isDigit(*exponent)) ++exponent;
    if (exponent != digits) p = exponent;
  }

  // The span is checked above to be plain decimal, which from_chars reads without locale.
  float value = 0.0f;
  const auto result = std::from_chars(mantissa, p, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = overflows(mantissa, mantissaEnd, p) ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return negative ? -value : value;
}

}  // namespace pathwrangle
