#pragma once

#include <string>
#include <string_view>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/modal_state.h"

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

/// The extent of a file's X and Y positions: those given in millimetres (G21) and those given
/// in inches (G20) apart, each in its own units.
struct UnitBounds {
  Bounds millimetres;
  Bounds inches;
};

/// Measures the X and Y words of a file's code lines, one piece at a time, the text after the
/// last line break included, following the machine's modes: only words that are absolute work
/// positions count, so G91 increments and the words of G53, G28, G30, G92, G10 and M-code
/// lines add nothing. Comments, '%' lines and code kept verbatim add nothing either. The words
/// of the last line that holds words are left out when that line is exactly the closing line
/// this tool writes, so a rewritten file measures as its drawing.
class BoundsMeter {
 public:
  BoundsMeter();
  /// Takes the words of one piece of text between line breaks.
  void addLine(std::string_view piece);
  /// The extent of the lines so far; +infinity and -infinity where no word counted.
  UnitBounds bounds() const { return bounds_; }

  /// The modes in force for the next line.
  const LineRole& modes() const { return reader_.modes(); }
  /// Goes on from `modes` (as modes() gave them after the lines before).
  void resume(const LineRole& modes) { reader_.resume(modes); }
  /// Takes in what `next` measured of the lines right after this meter's, from the modes this
  /// meter left: this meter then stands as though it had read them too.
  void append(const BoundsMeter& next);

 private:
  bool sawWords_ = false;  // a line with words was added
  UnitBounds bounds_;
  Bounds pending_;  // the last line with words, held back while it may be the closing line
  bool pendingInches_ = false;  // and whether its words were in inches
  GCodeArray record_;
  ModalLineReader reader_;
};

/// Appends the report of `bounds` to `*out`: the four limits, then the width and height, in the
/// file's units; a file that mixes them is reported in millimetres, its inches converted, and
/// says so. An axis without positions gets a line that says so in place of its numbers, and a
/// file without any, one line.
void appendBoundsReport(const UnitBounds& bounds, std::string* out);

/// Measures the whole `text` with a BoundsMeter and appends its report to `*out`.
void dumpGCodeInformation(std::string_view text, std::string* out);

}  // namespace pathwrangle
