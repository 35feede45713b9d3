#pragma once

#include <optional>
#include <string>

#include "rewrite/plane_map.h"

namespace pathwrangle {

/// Takes the text of -r (DEG or DEG@X,Y) into `*turn`; the usage error, or "".
std::string readTurnOption(const char* text, std::optional<TurnRequest>* turn);

/// Takes the text of -m (x, y, x@C or y@C, either case) into `*mirror`; the usage error, or "".
std::string readMirrorOption(const char* text, std::optional<MirrorRequest>* mirror);

/// The end of an output name that says what `turn` and `mirror` did ("_turned-90deg",
/// "_mirrored-x"), or "" when there is neither.
std::string turnNameSuffix(const std::optional<TurnRequest>& turn,
                           const std::optional<MirrorRequest>& mirror);

}  // namespace pathwrangle
