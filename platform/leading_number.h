#pragma once

#include <cstddef>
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

/// Like leadingNumber, but the number has no exponent part: an 'e' or 'E' after its digits is
/// not read. Stores in `*length` how much of `text` the number (with the white space and sign
/// before it) takes up. For a text that holds no letters, the value is that of leadingNumber.
float leadingNumberWithoutExponent(std::string_view text, std::size_t* length);

}  // namespace pathwrangle
