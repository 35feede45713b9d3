#include "tool/code_line.h"

#include "platform/upper_case.h"

namespace pathwrangle {
namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return text.substr(i);
}

// The code of `piece` with its comments removed. Returns a view of the piece itself when it
// holds no comment, the common case, else of `*scratch`.
std::string_view withoutComments(std::string_view piece, std::string* scratch) {
  std::size_t mark = piece.find_first_of("(;");
  if (mark == std::string_view::npos) return piece;
  scratch->clear();
  std::size_t start = 0;
  while (mark != std::string_view::npos) {
    scratch->append(piece.substr(start, mark - start));
    if (piece[mark] == ';') return *scratch;
    const std::size_t close = piece.find(')', mark + 1);
    if (close == std::string_view::npos) return *scratch;
    start = close + 1;
    mark = piece.find_first_of("(;", start);
  }
  scratch->append(piece.substr(start));
  return *scratch;
}

// True for text the word parser would shred into commands the line never had.
bool needsVerbatim(std::string_view upper, bool* parameters) {
  bool verbatim = false;
  bool previousLetter = false;
  for (const char c : upper) {
    if (c == '#' || c == '[') {
      *parameters = true;
      return true;
    }
    if (c == '"') verbatim = true;
    const bool letter = isLetter(c);
    if (letter && previousLetter) verbatim = true;
    previousLetter = letter;
  }
  return verbatim;
}

bool isMessageCommand(const GCodeArray& record) {
  if (record.count() == 0 || record.letterAt(0) != "M") return false;
  const float number = record.ValueAt(0);
  return number == 117.0f || number == 118.0f;
}

}  // namespace

CodeLine CodeLineReader::read(std::string_view piece, GCodeArray* record) {
  CodeLine line;
  if (piece.empty()) return line;
  line.kind = LineKind::kComment;
  if (piece[0] == ';') return line;

  std::string_view code = skipBlanks(withoutComments(piece, &codeScratch_));
  if (code.empty()) return line;
  if (code[0] == '%') {
    line.kind = LineKind::kDelimiter;
    return line;
  }
  if (code[0] == '/') {
    line.blockDelete = true;
    code = skipBlanks(code.substr(1));
  }
  const std::string_view upper = upperCase(code, &upperScratch_);
  if (needsVerbatim(upper, &line.parameters)) {
    line.kind = LineKind::kVerbatim;
    return line;
  }
  record->clear();
  record->parseUpperCase(upper);
  line.kind = isMessageCommand(*record) ? LineKind::kVerbatim : LineKind::kWords;
  return line;
}

}  // namespace pathwrangle
