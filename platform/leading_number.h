#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace pathwrangle {

/// Reads the decimal number at the start of `text` as a correctly rounded 32-bit float.
/// Leading ASCII white space is skipped; the number is an optional '+' or '-', digits with an
/// optional '.' and fraction ('5.' and '.5' both count), and an optional exponent ('e' or 'E',
/// optional sign, digits). Whatever follows is ignored, and text that does not begin with a
/// number reads as 0. 'inf', 'nan' and hexadecimal are not numbers. Magnitudes beyond the float
/// range give infinity, and ones below its smallest step give zero, keeping the sign.
/// The decimal separator is always '.', whatever the locale.
float leadingNumber(std::string_view text);

/// True when `text` begins with a number as leadingNumber reads it (after white space and a
/// sign, a digit, or a '.' followed by a digit): the texts that do not merely read as 0.
bool hasLeadingNumber(std::string_view text);

namespace number_reading {

// The doubles nearest to 10^-k. Each is within half an ulp of the power, so a product with an
// integer below 2^53 lies within about two ulps of the exact quotient; see nearestFloat.
inline constexpr double kNegativePowersOfTen[] = {1e0,   1e-1,  1e-2,  1e-3, 1e-4,  1e-5,
                                                  1e-6,  1e-7,  1e-8,  1e-9, 1e-10, 1e-11,
                                                  1e-12, 1e-13, 1e-14, 1e-15};

// The float nearest to digits / 10^decimals, for digits below 10^15 and at most 15 decimals,
// without the general converter. The digits are an exact double, and one multiplication by the
// double nearest to 10^-decimals gives a double d with |d - exact| <= 2^-52 |exact|: at most
// two steps of d's own binade, four of the binade below. Rounding d to float then gives the
// float nearest to the decimal, unless a halfway point between two floats lies within those
// steps of d (the decimal could be on either side of it), or the result is below the normal
// float range; those cases, about one in 2^26, return false for the general converter.
inline bool nearestFloat(std::uint64_t digits, std::ptrdiff_t decimals, float* value) {
  if (digits == 0) {
    *value = 0.0f;
    return true;
  }
  // Below 10^15, so the signed conversion is exact and needs no unsigned fix-up.
  const double near =
      static_cast<double>(static_cast<std::int64_t>(digits)) * kNegativePowersOfTen[decimals];
  std::uint64_t bits;
  std::memcpy(&bits, &near, sizeof bits);
  // Bit patterns of positive doubles count up with the value, so the steps around d are the
  // patterns around its own. A halfway point between floats has 0x10000000 in the 29 bits
  // below float precision; the window of four steps either side is checked as one range.
  if (((bits - 0x10000000 + 4) & 0x1FFFFFFF) <= 8) return false;
  if (near < static_cast<double>(std::numeric_limits<float>::min())) return false;
  *value = static_cast<float>(near);
  return true;
}

// The plain decimal at `p`, such as '123.456' or '.04512': digits with an optional point,
// at most 15 digits in all, no sign. Sets `*value` and `*stop` (the end of the number) and
// returns true, or returns false when the text is not of that shape or nearestFloat cannot
// decide; what follows the number is not looked at.
inline bool plainDecimal(const char* p, const char* end, float* value, const char** stop) {
  const char* q = p;
  std::uint64_t digits = 0;  // wraps for long texts, which the length check then turns away
  while (q != end && static_cast<unsigned char>(*q - '0') <= 9) {
    digits = digits * 10 + static_cast<unsigned char>(*q - '0');
    ++q;
  }
  const std::ptrdiff_t wholeDigits = q - p;
  std::ptrdiff_t decimals = 0;
  if (q != end && *q == '.') {
    const char* const fraction = ++q;
    while (q != end && static_cast<unsigned char>(*q - '0') <= 9) {
      digits = digits * 10 + static_cast<unsigned char>(*q - '0');
      ++q;
    }
    decimals = q - fraction;
  }
  if (wholeDigits + decimals == 0 || wholeDigits + decimals > 15) return false;
  if (!nearestFloat(digits, decimals, value)) return false;
  *stop = q;
  return true;
}

// leadingNumberWithoutExponent for every text, with the general converter behind it.
float generalNumberWithoutExponent(std::string_view text, std::size_t* length);

}  // namespace number_reading

/// Like leadingNumber, but the number has no exponent part: an 'e' or 'E' after its digits is
/// not read. Stores in `*length` how much of `text` the number (with the white space and sign
/// before it) takes up. For a text that holds no letters, the value is that of leadingNumber.
/// Inline, for the number of each word of a line: the common shape, an optional '-' and up to
/// 15 digits with an optional point, is read here, and anything else by the general reader.
inline float leadingNumberWithoutExponent(std::string_view text, std::size_t* length) {
  const char* const start = text.data();
  const char* const end = start + text.size();
  const bool negative = start != end && *start == '-';
  float value;
  const char* stop;
  if (number_reading::plainDecimal(start + (negative ? 1 : 0), end, &value, &stop)) {
    *length = static_cast<std::size_t>(stop - start);
    return negative ? -value : value;
  }
  return number_reading::generalNumberWithoutExponent(text, length);
}

}  // namespace pathwrangle
