#pragma once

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

}  // namespace pathwrangle
