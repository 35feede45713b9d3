#include "tool/code_line.h"

#include <array>

#include "platform/upper_case.h"

namespace pathwrangle {
namespace {

std::string_view skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return text.substr(i);
}

// The code of `piece` with its comments removed, in `*scratch`.
std::string_view withoutComments(std::string_view piece, std::string* scratch) {
  std::size_t mark = piece.find_first_of("(;");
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

// Byte classes for the one pass over a line that decides how to handle it.
constexpr unsigned kLetter = 1;
constexpr unsigned kVerbatim = 2;   // '"', '#', '['
constexpr unsigned kParameter = 4;  // '#', '['
constexpr unsigned kComment = 8;    // '(', ';'
constexpr unsigned kNonAscii = 16;

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kLetter;
  classes['"'] = kVerbatim;
  classes['#'] = classes['['] = kVerbatim | kParameter;
  classes['('] = classes[';'] = kComment;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = kNonAscii;
  return classes;
}();

// What one pass over a line finds.
struct CodeScan {
  unsigned classes = 0;      // every byte class met
  bool twoLetters = false;   // two letters in a row

  bool has(unsigned byteClass) const { return (classes & byteClass) != 0; }
  // Text the word parser would shred into commands the line never had.
  bool verbatim() const { return twoLetters || has(kVerbatim); }
};

CodeScan scanCode(std::string_view code) {
  unsigned classes = 0;
  unsigned pairs = 0;
  unsigned previous = 0;
  for (const char c : code) {
    const unsigned byteClass = kByteClasses[static_cast<unsigned char>(c)];
    classes |= byteClass;
    pairs |= byteClass & previous;
    previous = byteClass & kLetter;
  }
  return CodeScan{classes, pairs != 0};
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

  std::string_view code = piece;
  CodeScan scan = scanCode(code);
  if (scan.has(kComment)) {
    code = withoutComments(piece, &codeScratch_);
    scan = scanCode(code);
  }
  // Blanks have no byte class, so skipping them leaves the scan as it is; so does the '/'.
  code = skipBlanks(code);
  if (code.empty()) return line;
  if (code[0] == '%') {
    line.kind = LineKind::kDelimiter;
    return line;
  }
  if (code[0] == '/') {
    line.blockDelete = true;
    code = skipBlanks(code.substr(1));
  }
  // The parser upper-cases ASCII letters as it reads them; other text goes through Unicode
  // upper-casing first, which can make letters ('\u00DF' becomes "SS"): look again at its result.
  std::string_view upper = code;
  if (scan.has(kNonAscii)) {
    upper = upperCase(code, &upperScratch_);
    scan = scanCode(upper);
  }
  line.parameters = scan.has(kParameter);
  if (scan.verbatim()) {
    line.kind = LineKind::kVerbatim;
    return line;
  }
  record->clear();
  line.unparsed = upper.substr(record->parseUpperCasePrefix(upper, kWordsPerBatch));
  line.kind = isMessageCommand(*record) ? LineKind::kVerbatim : LineKind::kWords;
  return line;
}

bool CodeLineReader::readMoreWords(CodeLine* line, GCodeArray* record) {
  if (line->unparsed.empty()) return false;
  record->clear();
  line->unparsed =
      line->unparsed.substr(record->parseUpperCasePrefix(line->unparsed, kWordsPerBatch));
  return true;
}

}  // namespace pathwrangle
