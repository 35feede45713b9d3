#pragma once

#include <string>

#include "tool/offsets.h"
#include "tool/options.h"
#include "tool/scale_factors.h"

namespace pathwrangle {

/// What a run does, worked out from its options before any file is touched.
struct RunPlan {
  enum class Mode {
    kDump,       ///< measure the input and print its extent; write nothing
    kTransform,  ///< rewrite the input into the output file
  };
  Mode mode = Mode::kDump;
  std::string inputPath;
  Offsets offsets;
  /// The factor the requested scale means (see effectiveFactor).
  float factor = 1.0f;
  ScaleFactors factors;
  bool keepComments = false;
  /// The file is translated: -t was given, whatever its keys.
  bool translating = false;
  /// The factor is not 1, so words are multiplied.
  bool scaling = false;
  /// The output is named and reported as scaled: when scaling, and when -s 100 stands alone.
  bool scaledName = false;
  std::string outputPath;
};

/// The factor a requested scale means: 1.0 stays 1.0; a whole number is a percentage (150
/// gives 1.5, 2 gives 0.02); anything with a fractional part, or beyond the 32-bit integer
/// range, is the factor itself (2.5 gives 2.5).
float effectiveFactor(float requestedScale);

/// The plan for `options`, which must name an input. Dump mode when the requested scale is
/// exactly 1 and no -t was given; transform mode otherwise.
RunPlan planRun(const Options& options);

}  // namespace pathwrangle
