#pragma once

#include <string>
#include <string_view>

#include "model/GCodeArray.h"

namespace pathwrangle {

/// What a piece of text between two line breaks is, for rewriting and measuring.
enum class LineKind {
  kEmpty,      ///< no character at all
  kComment,    ///< nothing but comments, blanks and tabs
  kDelimiter,  ///< a '%' program delimiter, kept as it is
  kVerbatim,   ///< code the tool must not rewrite (messages, quotes, parameters, expressions,
               ///< extended commands): kept as it is
  kWords,      ///< plain words, parsed into the line record
};

/// A piece read by CodeLineReader.
struct CodeLine {
  LineKind kind = LineKind::kEmpty;
  /// The line starts with the block-delete mark '/', to be kept before the rendered words.
  bool blockDelete = false;
  /// The code holds '#' or '[': parameters or expressions whose values the tool cannot move.
  bool parameters = false;
};

/// Sorts pieces into line kinds and parses plain code lines into a line record.
///
/// A ';' starts a comment that runs to the end of the line, and each '(' starts one that ends
/// at the next ')', or with the line when no ')' follows. Comments, and blanks and tabs before
/// the first word, are no words. Code is kept verbatim when it holds a double quote, two letters
/// in a row, '#' or '[', or when its first word is M117 or M118 (messages).
class CodeLineReader {
 public:
  /// Classifies `piece`; for kWords the line record has been cleared and holds its words.
  CodeLine read(std::string_view piece, GCodeArray* record);

 private:
  std::string codeScratch_;
  std::string upperScratch_;
};

/// Blanks and tabs: the white space that may stand before a line's first word.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace pathwrangle
