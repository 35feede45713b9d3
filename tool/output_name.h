#pragma once

#include <cstdint>
#include <string>

namespace pathwrangle {

/// The factor a requested scale means: 1.0 stays 1.0; a whole number is a percentage (150
/// gives 1.5, 2 gives 0.02); anything with a fractional part, or beyond the 32-bit integer
/// range, is the factor itself (2.5 gives 2.5).
float effectiveFactor(float requestedScale);

/// The factor as a whole percentage for the output name: factor x 100 in float, rounded to the
/// nearest whole number with halves away from zero; INT32_MIN when out of range or NaN.
std::int32_t scalePercentage(float factor);

/// The output path beside `inputPath`: its name without extension, then '_scaled-<pct>pct'
/// when `scaled`, else '_translated', then the extension 'gcode'.
std::string outputPathFor(const std::string& inputPath, bool scaled, float factor);

}  // namespace pathwrangle
