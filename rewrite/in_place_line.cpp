#include "rewrite/in_place_line.h"

#include <algorithm>
#include <charconv>

namespace pathwrangle {
namespace {

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
bool isLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
unsigned char upper(char c) { return static_cast<unsigned char>(c & ~0x20); }
// The white space a word's number may have before it within a line.
bool isNumberSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The end of the parameter or expression at `text[at]` ('#' or '['), or npos when it does not
// end on the line.
std::size_t parametricEnd(std::string_view text, std::size_t at) {
  if (text[at] == '[') {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
      if (text[i] == '[') ++depth;
      if (text[i] == ']' && --depth == 0) return i + 1;
      if (text[i] == '(' || text[i] == ';' || text[i] == '"') return std::string_view::npos;
    }
    return std::string_view::npos;
  }
  std::size_t i = at;
  while (i < text.size() && text[i] == '#') ++i;  // ##1: the parameter numbered by #1
  if (i == text.size()) return std::string_view::npos;
  if (text[i] == '[') return parametricEnd(text, i);
  if (text[i] == '<') {
    const std::size_t close = text.find('>', i);
    return close == std::string_view::npos ? close : close + 1;
  }
  const std::size_t digits = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i == digits ? std::string_view::npos : i;
}

// A RepRap checksum: the XOR of every byte before the '*'.
unsigned checksumOf(std::string_view line) {
  unsigned sum = 0;
  for (const char c : line) sum ^= static_cast<unsigned char>(c);
  return sum & 0xFF;
}

}  // namespace

WrittenNumber readWrittenNumber(std::string_view text, std::size_t at) {
  WrittenNumber number;
  number.start = number.end = at;
  std::size_t i = at;
  while (i < text.size() && isNumberSpace(text[i])) ++i;
  const std::size_t start = i;
  bool plus = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) plus = text[i++] == '+';
  const std::size_t whole = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  const bool leadingDigit = i > whole;
  bool point = false;
  std::size_t fraction = i;
  if (i < text.size() && text[i] == '.') {
    point = true;
    fraction = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  if (!leadingDigit && i == fraction) return number;  // no digit at all
  number.start = start;
  number.end = i;
  number.plus = plus;
  number.point = point;
  number.leadingDigit = leadingDigit;
  number.decimals = point ? static_cast<int>(i - fraction) : 0;
  const char* const first = text.data() + start + (plus ? 1 : 0);
  const std::from_chars_result read =
      std::from_chars(first, text.data() + i, number.value, std::chars_format::fixed);
  number.readable = read.ec == std::errc() && read.ptr == text.data() + i;
  return number;
}

void appendRewrittenNumber(double value, const WrittenNumber& as, int decimals, std::string* out) {
  // More decimals than a double holds add nothing but zeros and length.
  const int places = std::min(std::max(as.decimals, decimals), 40);
  char text[400];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
  if (written.ec != std::errc()) {
    // Beyond what a line can mean; the shortest text still reads back as the value.
    out->append(text, std::to_chars(text, text + sizeof text, value).ptr);
    return;
  }
  std::string_view number(text, static_cast<std::size_t>(written.ptr - text));
  if (places > 0) {
    while (number.back() == '0') number.remove_suffix(1);
    if (number.back() == '.' && !as.point) number.remove_suffix(1);
  }
  bool negative = number.front() == '-';
  if (negative) number.remove_prefix(1);
  if (number.find_first_not_of("0.") == std::string_view::npos) negative = false;
  if (negative) {
    out->push_back('-');
  } else if (as.plus) {
    out->push_back('+');
  }
  if (!as.leadingDigit && number.size() > 2 && number[0] == '0' && number[1] == '.') {
    number.remove_prefix(1);
  }
  out->append(number);
}

bool placeWords(std::string_view piece, bool parameters, PlacedWords* placed) {
  placed->words.clear();
  placed->checksum = std::string_view::npos;
  std::size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
  if (i < piece.size() && piece[i] == '/') ++i;
  bool afterLetter = false;
  while (i < piece.size()) {
    const char c = piece[i];
    if (c == ';') break;
    if (c == '(') {
      const std::size_t close = piece.find(')', i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (isLetter(c)) {
      if (parameters && afterLetter) return false;
      PlacedWord word{upper(c), false, readWrittenNumber(piece, i + 1)};
      std::size_t next = word.number.end;
      if (word.number.start == word.number.end) {
        std::size_t value = i + 1;
        while (value < piece.size() && isNumberSpace(piece[value])) ++value;
        if (value < piece.size() && (piece[value] == '-' || piece[value] == '+')) ++value;
        if (parameters && value < piece.size() && (piece[value] == '#' || piece[value] == '[')) {
          const std::size_t end = parametricEnd(piece, value);
          if (end == std::string_view::npos) return false;
          word.parametric = true;
          word.number.end = next = end;
        }
      }
      // A letter right after a letter: an extended command's name, which parsing would have
      // kept verbatim.
      afterLetter = next == i + 1;
      placed->words.push_back(word);
      i = next;
      continue;
    }
    afterLetter = false;
    if (c == '*' && i + 1 < piece.size() && isDigit(piece[i + 1])) {
      placed->checksum = i;
      ++i;
      while (i < piece.size() && isDigit(piece[i])) ++i;
      continue;
    }
    if (parameters && c != ' ' && c != '\t') return false;
    ++i;
  }
  return true;
}

InPlaceResult appendInPlace(std::string_view piece, const PlacedWords& placed,
                            const WordEdits::Table& table, bool inch, std::string* out) {
  InPlaceResult result;
  const std::size_t lineStart = out->size();
  std::size_t copied = 0;  // piece[0, copied) is in *out
  for (const PlacedWord& word : placed.words) {
    if (word.parametric || !table.changes[word.letter]) continue;
    const WrittenNumber& number = word.number;
    const WordEdits::LetterEdit& edit = table.edits[word.letter];
    // Warnings are counted from the word's value in float, as the word-by-word rewriting does.
    result.negativeDirectionalValues +=
        edit.warns && table.moved(word.letter, static_cast<float>(number.value)) < 0.0f;
    if (!number.readable) continue;
    const double value = table.editedExactly(word.letter, number.value);
    if (value == number.value) continue;
    out->append(piece.substr(copied, number.start - copied));
    appendRewrittenNumber(value, number, fewestDecimals(inch), out);
    copied = number.end;
    result.changed = true;
  }
  if (!result.changed) {
    out->append(piece);
    return result;
  }
  if (placed.checksum == std::string_view::npos || placed.checksum < copied) {
    out->append(piece.substr(copied));
    return result;
  }
  // The checksum stands after every word rewritten, so what comes before it is all in *out.
  out->append(piece.substr(copied, placed.checksum - copied));
  std::size_t end = placed.checksum + 1;
  while (end < piece.size() && isDigit(piece[end])) ++end;
  const unsigned sum = checksumOf(std::string_view(*out).substr(lineStart));
  out->push_back('*');
  out->append(std::to_string(sum));
  out->append(piece.substr(end));
  return result;
}

bool parametersMatter(const PlacedWords& placed, const WordEdits::Table& table) {
  return std::any_of(placed.words.begin(), placed.words.end(), [&](const PlacedWord& word) {
    return word.parametric && (word.letter == 'G' || word.letter == 'M' || word.letter == 'L' ||
                               table.changes[word.letter]);
  });
}

}  // namespace pathwrangle
