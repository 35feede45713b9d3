#pragma once

#include <string>

#include "cli/options.h"

namespace pathwrangle {

/// Takes the text of --align (`which` 0), --center (1) or --within (2) into `*options`.
/// Returns the usage error when the text is none, or when --align and --center are both given;
/// "" otherwise. A repeated option replaces the earlier one.
std::string readPlaceOption(int which, const char* text, Options* options);

}  // namespace pathwrangle
