#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pathwrangle {
namespace {

// Two decimal digits at a time, the usual trick for integer printing.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The narrow type serves the common whole parts, whose divisions by constants are cheaper.
template <typename Unsigned>
int digitCount(Unsigned n) {
  int count = 1;
  while (n >= 10000) {
    n /= 10000;
    count += 4;
  }
  return count + (n >= 10) + (n >= 100) + (n >= 1000);
}

// Writes the digits in place from the end, two at a time.
template <typename Unsigned>
char* writeUnsigned(char* out, Unsigned n) {
  char* const end = out + digitCount(n);
  char* p = end;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + (n % 100) * 2, 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(p - 2, kDigitPairs + n * 2, 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return end;
}

// `magnitude`, below 2^23, times 10^4 rounded to an integer with ties to even, as C rounds the
// fourth decimal. A float below 2^23 has at most 24 significant bits, so the product (with 14
// more) is exact in double; adding 2^52 leaves a double no fraction bits, so the sum is the
// rounded product, held in its low 52 bits.
std::uint64_t tenThousandths(float magnitude) {
  const double shifted = static_cast<double>(magnitude) * 10000.0 + 4503599627370496.0;
  std::uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return bits & ((std::uint64_t{1} << 52) - 1);
}

// The point and the four decimals of `fraction`, below 10^4.
char* writeFourDigitFraction(char* out, std::uint32_t fraction) {
  *out = '.';
  std::memcpy(out + 1, kDigitPairs + (fraction / 100) * 2, 2);
  std::memcpy(out + 3, kDigitPairs + (fraction % 100) * 2, 2);
  return out + 5;
}

char* writeNan(char* out, float value) {
  if (std::signbit(value)) *out++ = '-';
  std::memcpy(out, "nan", 3);
  return out + 3;
}

// Every float of magnitude 2^53 or more is beyond the range handled exactly below; C's
// formatting is reproduced there by the library.
char* writeWithLibrary(char* out, float value, int decimals) {
  return std::to_chars(out, out + kNumberTextCapacity, static_cast<double>(value),
                       std::chars_format::fixed, decimals)
      .ptr;
}

}  // namespace

char* writeWholeNumber(char* out, float value) {
  if (std::isnan(value)) return writeNan(out, value);
  const float magnitude = std::fabs(value);
  if (!(magnitude < 9007199254740992.0f)) return writeWithLibrary(out, value, 0);
  // Below 2^53 the double nearest to the value's integer is exact, and rounding it to an
  // integer with ties to even is what C's formatting does in the default rounding mode.
  const double rounded = std::nearbyint(static_cast<double>(magnitude));
  if (std::signbit(value)) *out++ = '-';
  return writeUnsigned(out, static_cast<std::uint64_t>(rounded));
}

char* writeFourDecimals(char* out, float value) {
  if (std::isnan(value)) return writeNan(out, value);
  const float magnitude = std::fabs(value);
  if (!(magnitude < 8388608.0f)) {
    // From 2^23 on every float is a whole number, so the decimals are zeros.
    if (!(magnitude < 9007199254740992.0f)) return writeWithLibrary(out, value, 4);
    return writeFourDigitFraction(writeWholeNumber(out, value), 0);
  }
  const std::uint64_t scaled = tenThousandths(magnitude);
  if (std::signbit(value)) *out++ = '-';
  // Below 2^23 + 1, so 32 bits hold it.
  out = writeUnsigned(out, static_cast<std::uint32_t>(scaled / 10000));
  return writeFourDigitFraction(out, static_cast<std::uint32_t>(scaled % 10000));
}

char* writeWordNumber(char* out, float value, bool shortestFraction) {
  const float magnitude = std::fabs(value);
  if (magnitude < 8388608.0f) {
    const std::uint64_t scaled = tenThousandths(magnitude);
    // Below 2^23 + 1, so 32 bits hold it, and so does a float.
    const auto wholePart = static_cast<std::uint32_t>(scaled / 10000);
    const auto fraction = static_cast<std::uint32_t>(scaled % 10000);
    // Rounding can make the decimals zeros; whole only when the value is that integer itself.
    const bool whole = fraction == 0 && static_cast<float>(wholePart) == magnitude;
    if (!whole && shortestFraction) return writeShortestFixed(out, value);
    if (std::signbit(value)) *out++ = '-';
    out = writeUnsigned(out, wholePart);
    return whole ? out : writeFourDigitFraction(out, fraction);
  }
  // From 2^23 on every float is whole; NaN counts as whole too.
  if (std::isnan(value) || (value >= -2147483648.0f && value < 2147483648.0f)) {
    return writeWholeNumber(out, value);
  }
  return shortestFraction ? writeShortestFixed(out, value) : writeFourDecimals(out, value);
}

char* writeShortestFixed(char* out, float value) {
  return std::to_chars(out, out + kNumberTextCapacity, value, std::chars_format::fixed).ptr;
}

}  // namespace pathwrangle
