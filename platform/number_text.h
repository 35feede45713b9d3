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

}  // namespace pathwrangle
