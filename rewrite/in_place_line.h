#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/word_edits.h"

namespace pathwrangle {

/// A number as written in a line: where it stands and how it looks.
struct WrittenNumber {
  std::size_t start = 0;  ///< where its text begins (a sign included, blanks before it not)
  std::size_t end = 0;    ///< where its text ends; equal to start for a word with no number
  /// Read in double precision when the digits are not exact (see valueOf); 0 for no number.
  double value = 0.0;
  int decimals = 0;          ///< the digits after the point
  bool point = false;        ///< it has a decimal point ("15." has one)
  bool leadingDigit = true;  ///< a digit stands before the point (".5" has none)
  bool plus = false;         ///< it begins with '+'
  bool readable = true;      ///< false for digits beyond the double range: never rewritten
  bool negative = false;     ///< it begins with '-'
  /// A sign or a point with no digit ("X-", "Z."): the value 0, its text to be replaced whole.
  bool bare = false;
  /// At most 15 digits, all of them in `digits`: the number is digits x 10^-decimals exactly.
  bool exactDigits = false;
  std::uint64_t digits = 0;
};

/// Reads the number at `text[at]` as the words of a line are read: blanks, tabs, VT and FF are
/// skipped, then an optional sign, digits with an optional point and fraction, and no
/// exponent. A sign or point with no digit is a bare number of value 0; with neither, start and
/// end are both `at`.
WrittenNumber readWrittenNumber(std::string_view text, std::size_t at);

/// The value of `number` in double precision, correctly rounded.
double valueOf(const WrittenNumber& number);

/// The fewest decimals a rewritten number has: 3 in millimetres, 4 in inches (G20).
inline int fewestDecimals(bool inch) { return inch ? 4 : 3; }

/// Appends `value`, the new value of the number `as`, rounded to as many decimals as `as` was
/// written with but at least `decimals`; zeros at the end of the fraction are dropped, the point
/// stays where `as` had one ("15." moved by 10 is "25."), a '+' or a missing leading zero
/// (".5") is kept as written, zero has no sign and there is never an exponent.
void appendRewrittenNumber(double value, const WrittenNumber& as, int decimals, std::string* out);

/// True when `read`, within the range of a 32-bit float, was taken beyond it as `written`: a
/// value no controller can run, which the word-by-word rewriting would make infinite. A value
/// already beyond the range as read may stay so.
bool leavesFloatRange(double read, double written);

/// Appends the number `as`, a word of `letter` on a line whose edits `table` holds, edited and
/// written as appendRewrittenNumber says (`inch` when G20 is in force), and returns true; or
/// returns false, appending nothing, when the edit leaves its value as it is. A number and an
/// edit of at most 15 digits each are edited exactly, in decimal; others in double precision.
/// When `negative` is given, it is set to whether the value, moved but not yet scaled, is
/// below zero. When `beyondFloat` is given, it is set to whether a value within the range of a
/// 32-bit float was taken beyond it, which the word-by-word rewriting would make infinite.
bool appendEditedNumber(const WrittenNumber& as, unsigned char letter,
                        const WordEdits::Table& table, bool inch, std::string* out,
                        bool* negative = nullptr, bool* beyondFloat = nullptr);

/// One word of a line read for rewriting in place.
struct PlacedWord {
  unsigned char letter;  ///< the letter, upper case
  /// A '#' parameter or a '[...]' expression instead of a number: kept as written.
  bool parametric;
  WrittenNumber number;
};

/// The words of one line and where they stand.
struct PlacedWords {
  std::vector<PlacedWord> words;
  /// Where a RepRap checksum ('*' and digits, then nothing but comments) begins, or npos.
  std::size_t checksum = std::string_view::npos;
};

/// Reads the words of `piece` as the line reader does: comments (';' to the end, '(' to the next
/// ')' or the end) are no words, each ASCII letter starts one, and its number follows it. With
/// `parameters`, a word's value may also be a '#' parameter, a '[...]' expression or a call of
/// one of LinuxCNC's functions (see functionCallEnd), signed or not; false is
/// then returned for any other text between the words than blanks, tabs, a leading '/' and a
/// checksum (a '#' or '[' with no letter before it, two letters in a row, quotes, unclosed
/// brackets). Without `parameters`, every piece is read and true returned.
bool placeWords(std::string_view piece, bool parameters, PlacedWords* placed);

/// What rewriting one line in place did.
struct InPlaceResult {
  bool changed = false;  ///< some number was rewritten
  /// Negative X, Y and Z values scaled, counted as the word-by-word rewriting counts them.
  std::uint64_t negativeDirectionalValues = 0;
  /// A value within the range of a 32-bit float was taken beyond it: the line must be refused,
  /// as the word-by-word rewriting refuses a value that becomes infinite.
  bool beyondFloat = false;
};

/// Appends `piece` to `*out` with the number of each of its words `placed` that `table` changes
/// rewritten where it stands (see appendRewrittenNumber; `inch` when G20 is in force), and a
/// checksum of a changed line made again; every other byte is kept as it is. A parametric word
/// is kept as written, whatever the table says.
InPlaceResult appendInPlace(std::string_view piece, const PlacedWords& placed,
                            const WordEdits::Table& table, bool inch, std::string* out);

/// The same for a line of plain words, read and rewritten in one pass, as placeWords reads
/// them without parameters.
InPlaceResult appendInPlace(std::string_view piece, const WordEdits::Table& table, bool inch,
                            std::string* out);

}  // namespace pathwrangle
