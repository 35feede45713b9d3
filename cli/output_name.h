#pragma once

#include <cstdint>
#include <string>

namespace pathwrangle {

/// The factor as a whole percentage for the output name: factor x 100 in float, rounded to the
/// nearest whole number with halves away from zero; INT32_MIN when out of range or NaN.
std::int32_t scalePercentage(float factor);

/// The output path beside `inputPath`: its name without extension, then '_scaled-<pct>pct'
/// when `scaled`, else '_translated', then the extension 'gcode'.
std::string outputPathFor(const std::string& inputPath, bool scaled, float factor);

/// The output path beside `inputPath` for a job only placed: its name without extension, then
/// '_placed', then the extension 'gcode'.
std::string placedOutputPathFor(const std::string& inputPath);

}  // namespace pathwrangle
