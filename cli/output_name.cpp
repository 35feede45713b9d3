/*
 * Names output files beside the input, swapping its extension for a suffix that tells the edit and
 * then "gcode".
 */
#include "cli/output_name.h"

#include <cmath>

#include "platform/path.h"

namespace pathwrangle {

std::int32_t scalePercentage(float factor) {
  const float percent = factor * 100.0f;
  // The negated test also catches NaN, which fails both comparisons, and the bounds keep the cast
  // to 32 bits in range.
  if (!(percent >= -2147483648.0f && percent < 2147483648.0f)) return INT32_MIN;
  return static_cast<std::int32_t>(std::lroundf(percent));
}

std::string outputPathFor(const std::string& inputPath, bool scaled, float factor) {
  std::string base = deletingPathExtension(inputPath);
  if (scaled) {
    base += "_scaled-" + std::to_string(scalePercentage(factor)) + "pct";
  } else {
    base += "_translated";
  }
  return appendingPathExtension(base, "gcode");
}

std::string placedOutputPathFor(const std::string& inputPath) {
  return appendingPathExtension(deletingPathExtension(inputPath) + "_placed", "gcode");
}

}  // namespace pathwrangle
