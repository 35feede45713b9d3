#pragma once

#include <string>

#include "cli/options.h"

namespace pathwrangle {

/// Takes the text of --limits (NAME=VALUE,...: the limits of the time estimate, named as the
/// JSON report names them) into `*options`; the usage error, or "".
std::string readLimitsOption(const char* text, Options* options);

}  // namespace pathwrangle
