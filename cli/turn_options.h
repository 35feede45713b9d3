#pragma once

#include <string>

#include "cli/options.h"

namespace pathwrangle {

/// Takes the text of -r (DEG or DEG@X,Y) into `*options`; the usage error, or "".
std::string readTurnOption(const char* text, Options* options);

/// Takes the text of -m (x, y, x@C or y@C, either case) into `*options`; the usage error, or "".
std::string readMirrorOption(const char* text, Options* options);

/// The end of an output name that says what the turn and mirror of `options` did
/// ("_turned-90deg", "_mirrored-x"), or "" when there is neither.
std::string turnNameSuffix(const Options& options);

}  // namespace pathwrangle
