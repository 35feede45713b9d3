#pragma once

#include <cstddef>

namespace pathwrangle {

/// Room enough for any text the functions below write.
inline constexpr std::size_t kNumberTextCapacity = 64;

/// Writes `value`, widened to double, as C's "%.0f" does, and returns the end of the text.
char* writeWholeNumber(char* out, float value);

/// Writes `value`, widened to double, as C's "%.4f" does, and returns the end of the text.
char* writeFourDecimals(char* out, float value);

/// Writes the shortest fixed-point text that reads back as `value`, and returns its end.
char* writeShortestFixed(char* out, float value);

/// Writes the number of a G-code word, and returns the end of the text: as writeWholeNumber
/// when `value` is NaN or a whole number from -2^31 up to below 2^31; otherwise as
/// writeFourDecimals, or as writeShortestFixed when `shortestFraction` is set. One pass serves
/// both tests for the common magnitudes.
char* writeWordNumber(char* out, float value, bool shortestFraction);

}  // namespace pathwrangle
