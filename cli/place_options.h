#pragma once

#include <optional>
#include <string>

#include "rewrite/placement.h"

namespace pathwrangle {

/// Takes the text of --align (`which` 0) or --center (1) into `*place`, or of --within (2) into
/// `*within`. Returns the usage error when the text is none, or when --align and --center are
/// both given; "" otherwise. A repeated option replaces the earlier one.
std::string readPlaceOption(int which, const char* text, std::optional<PlaceRequest>* place,
                            std::optional<WithinBox>* within);

}  // namespace pathwrangle
