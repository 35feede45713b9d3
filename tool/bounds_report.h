#pragma once

#include <string>
#include <string_view>

#include "model/GCodeArray.h"

namespace pathwrangle {

/// The smallest value of the words of `line` whose letter is `letter`, or +infinity when
/// there is none. NaN values never count.
float minValueFor(const GCodeArray& line, std::string_view letter);

/// The largest value of the words of `line` whose letter is `letter`, or -infinity when there
/// is none. NaN values never count.
float maxValueFor(const GCodeArray& line, std::string_view letter);

/// The X and Y extent of a drawing.
struct Bounds {
  float minX;
  float maxX;
  float minY;
  float maxY;
};

/// Measures the X and Y words of every code line of `text`, the text after the last line
/// break included. Comments, '%' lines and code kept verbatim add nothing. The words of the
/// last line that holds words are left out when that line is exactly the closing line this
/// tool writes, so a rewritten file measures as its drawing.
Bounds measureBounds(std::string_view text);

/// Appends the six report lines for the extent of `text` to `*out`: the four limits, then
/// the width and height in millimetres.
void dumpGCodeInformation(std::string_view text, std::string* out);

}  // namespace pathwrangle
