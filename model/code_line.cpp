#include "model/code_line.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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
constexpr unsigned kVerbatim = 2;   // '"', '#', '[', '{'
constexpr unsigned kParameter = 4;  // '#', '['
constexpr unsigned kComment = 8;    // '(', ';'
constexpr unsigned kNonAscii = 16;
constexpr unsigned kPolar = 32;   // '@', '^': LinuxCNC's polar words, distance and angle
constexpr unsigned kQuoted = 64;  // '"', '{': text that is no words

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kLetter;
  classes['"'] = classes['{'] = kVerbatim | kQuoted;
  classes['#'] = classes['['] = kVerbatim | kParameter;
  classes['('] = classes[';'] = kComment;
  classes['@'] = classes['^'] = kPolar;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = kNonAscii;
  return classes;
}();

// What one pass over a line finds.
struct CodeScan {
  unsigned classes = 0;     // every byte class met
  bool twoLetters = false;  // two letters in a row

  bool has(unsigned byteClass) const { return (classes & byteClass) != 0; }
  // Text the word parser would shred into commands the line never had.
  bool verbatim() const { return twoLetters || has(kVerbatim) || has(kPolar); }
  // Polar words among words a line of parameters may hold, and nothing else kept verbatim.
  bool polar() const { return has(kPolar) && !twoLetters && !has(kQuoted); }
};

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each byte of `block` that equals `byte`; bytes above a match may be flagged
// too, which is harmless here, since only whether any byte matches is used.
std::uint64_t bytesEqual(std::uint64_t block, unsigned char byte) {
  const std::uint64_t x = block ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighs;
}

// The high bit of each byte of `block` that is an ASCII letter, exactly.
std::uint64_t letterBytes(std::uint64_t block) {
  const std::uint64_t folded = (block & ~kHighs) | (kOnes * 0x20);  // 'A'..'Z' onto 'a'..'z'
  const std::uint64_t fromA = folded + kOnes * (0x80 - 'a');
  const std::uint64_t pastZ = folded + kOnes * (0x80 - 'z' - 1);
  return fromA & ~pastZ & ~block & kHighs;
}

// Folds the classes of the eight bytes of `block` into `*classes`, and their letter pairs
// into `*pairs`; `*previousLetters` carries the letter bits of the block before.
void scanBlock(std::uint64_t block, unsigned* classes, std::uint64_t* pairs,
               std::uint64_t* previousLetters) {
  if (block & kHighs) *classes |= kNonAscii;
  const std::uint64_t letters = letterBytes(block);
  // Byte k and byte k + 1 are letters; the last byte of the block before counts for byte 0.
  *pairs |= (letters & (letters << 8)) | (letters & (*previousLetters >> 56));
  *previousLetters = letters;
  if (bytesEqual(block, '#') | bytesEqual(block, '[')) *classes |= kVerbatim | kParameter;
  // '{' opens a RepRapFirmware expression or a Klipper template.
  if (bytesEqual(block, '"') | bytesEqual(block, '{')) *classes |= kVerbatim | kQuoted;
  if (bytesEqual(block, '(') | bytesEqual(block, ';')) *classes |= kComment;
  if (bytesEqual(block, '@') | bytesEqual(block, '^')) *classes |= kPolar;
}

// One pass over the code, eight bytes at a time. A text of eight bytes or more ends with one
// block that overlaps the one before: every finding is an 'or', so bytes seen twice change
// nothing. Shorter texts, and all texts where bytes are not in little-endian order (which
// the shifts assume), go byte by byte.
CodeScan scanCode(std::string_view code) {
  if (std::endian::native != std::endian::little || code.size() < 8) {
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
  unsigned classes = 0;
  std::uint64_t pairs = 0;
  std::uint64_t previousLetters = 0;
  std::uint64_t block;
  std::size_t i = 0;
  for (; i + 8 <= code.size(); i += 8) {
    std::memcpy(&block, code.data() + i, sizeof block);
    scanBlock(block, &classes, &pairs, &previousLetters);
  }
  if (i < code.size()) {
    // The last eight bytes; the block before them for the pair test is the one just read,
    // shifted so that its byte before this block's first is on top.
    const std::size_t overlap = i - (code.size() - 8);
    previousLetters <<= 8 * overlap;
    std::memcpy(&block, code.data() + code.size() - 8, sizeof block);
    scanBlock(block, &classes, &pairs, &previousLetters);
  }
  return CodeScan{classes, pairs != 0};
}

bool isMessageCommand(const GCodeArray& record) {
  if (record.count() == 0 || record.letterAt(0) != "M") return false;
  const float number = record.ValueAt(0);
  return number == 117.0f || number == 118.0f;
}

// True when `code` begins with M117 or M118 (either case), whose text is a message.
bool isMessageText(std::string_view code) {
  if (code.size() < 4 || (code[0] | 0x20) != 'm' || code.substr(1, 2) != "11") return false;
  return (code[3] == '7' || code[3] == '8') && (code.size() == 4 || code[4] < '0' || code[4] > '9');
}

}  // namespace

CodeLine CodeLineReader::read(std::string_view piece, GCodeArray* record) {
  CodeLine line;
  if (piece.empty()) return line;
  line.kind = LineKind::kComment;
  if (piece[0] == ';') {
    line.mark = routineMarkOf(piece);
    return line;
  }

  // Most lines are plain words; they need no class scan and no comment removal.
  const std::string_view plain = skipBlanks(piece);
  if (modesOnly_ ? record->parsePlainModeWords(plain, kWordsPerBatch)
                 : record->parsePlainWords(plain, kWordsPerBatch)) {
    line.kind = isMessageCommand(*record) ? LineKind::kVerbatim : LineKind::kWords;
    return line;
  }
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
  line.polar = scan.polar() && !isMessageText(upper);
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

LineFacts CodeLineReader::factsOf(const CodeLine& line, const GCodeArray& record,
                                  GCodeArray* scratch) {
  LineFacts facts;
  facts.add(record);
  CodeLine rest = line;
  while (readMoreWords(&rest, scratch)) facts.add(*scratch);
  return facts;
}

const LineRole& ModalLineReader::enter(const CodeLine& line, const GCodeArray& record) {
  facts_ = CodeLineReader::factsOf(line, record, &scratch_);
  role_ = &state_.enter(facts_);
  return *role_;
}

CodeLine ModalLineReader::readAndEnter(std::string_view piece, GCodeArray* record) {
  const CodeLine line = read(piece, record);
  if (line.kind == LineKind::kWords) enter(line, *record);
  return line;
}

}  // namespace pathwrangle
