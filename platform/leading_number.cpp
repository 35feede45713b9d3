#include "platform/leading_number.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pathwrangle {
namespace {

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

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

// The common case of a plain decimal, with no exponent part when exponents are read.
bool fastDecimal(const char* p, const char* end, bool exponents, float* value, const char** stop) {
  const char* q;
  if (!number_reading::plainDecimal(p, end, value, &q)) return false;
  if (exponents && q != end && (*q == 'e' || *q == 'E')) return false;
  *stop = q;
  return true;
}

// Reads the number at `p`, with or without an exponent part, and sets `*stop` to its end
// (to where the number would have begun when there is none).
float readNumber(const char* p, const char* const end, bool exponents, const char** stop) {
  while (p != end && isAsciiSpace(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  *stop = p;

  float fast;
  if (fastDecimal(p, end, exponents, &fast, stop)) return negative ? -fast : fast;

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
  if (exponents && p != end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    if (exponent != end && (*exponent == '+' || *exponent == '-')) ++exponent;
    const char* digits = exponent;
    while (exponent != end && isDigit(*exponent)) ++exponent;
    if (exponent != digits) p = exponent;
  }
  *stop = p;

  // The span is checked above to be plain decimal, which from_chars reads without locale.
  float value = 0.0f;
  const auto result = std::from_chars(mantissa, p, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = overflows(mantissa, mantissaEnd, p) ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return negative ? -value : value;
}

}  // namespace

float leadingNumber(std::string_view text) {
  const char* stop;
  return readNumber(text.data(), text.data() + text.size(), true, &stop);
}

bool hasLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isAsciiSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < text.size() && text[i] == '.') ++i;
  return i < text.size() && isDigit(text[i]);
}

float number_reading::generalNumberWithoutExponent(std::string_view text, std::size_t* length) {
  const char* stop;
  const float value = readNumber(text.data(), text.data() + text.size(), false, &stop);
  *length = static_cast<std::size_t>(stop - text.data());
  return value;
}

}  // namespace pathwrangle
