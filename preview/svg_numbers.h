#pragma once

#include <string>

namespace pathwrangle {

/// Appends `value` in fixed notation with at most `decimals` (0 to 6) decimals, trailing zeros
/// dropped, as SVG takes numbers; written from a rounded integer, since the path data is most
/// of a picture.
void appendSvgNumber(std::string* out, double value, int decimals);

/// Appends `command` and the point (x, y) of a top view, Y turned downwards as SVG has it.
void appendSvgPoint(std::string* out, char command, double x, double y, int decimals);

}  // namespace pathwrangle
