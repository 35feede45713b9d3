#include "preview/svg_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pathwrangle {
namespace {

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

}  // namespace

void appendSvgNumber(std::string* out, double value, int decimals) {
  const double scaled = std::round(value * kPowersOfTen[decimals]);
  if (!(std::fabs(scaled) < 1e15)) {  // beyond any machine: the library writes it
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
    out->append(text, end.ptr);
    return;
  }
  auto units = static_cast<std::int64_t>(scaled);
  if (units < 0) {
    out->push_back('-');  // never for zero: units is not 0 here
    units = -units;
  }
  // Trailing zeros of the fraction go before any digit is written.
  while (decimals > 0 && units % 10 == 0) {
    units /= 10;
    --decimals;
  }
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0 || n <= decimals);
  for (int i = n - 1; i >= 0; --i) {
    out->push_back(digits[i]);
    if (i == decimals && decimals > 0) out->push_back('.');
  }
}

void appendSvgPoint(std::string* out, char command, double x, double y, int decimals) {
  out->push_back(command);
  appendSvgNumber(out, x, decimals);
  out->push_back(' ');
  appendSvgNumber(out, -y, decimals);
}

}  // namespace pathwrangle
