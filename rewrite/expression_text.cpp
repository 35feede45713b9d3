#include "rewrite/expression_text.h"

#include <array>

namespace pathwrangle {
namespace {

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
char upper(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c); }

// The end of the bracketed expression at `text[at]` ('['), or npos when it does not close on
// the line's code.
std::size_t bracketEnd(std::string_view text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == '[') ++depth;
    if (text[i] == ']' && --depth == 0) return i + 1;
    if (text[i] == '(' || text[i] == ';' || text[i] == '"') return std::string_view::npos;
  }
  return std::string_view::npos;
}

// The end of the parameter at `text[at]` ('#'): #1, ##1, #<name>, #[expression]; npos when
// there is none.
std::size_t parameterEnd(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && text[i] == '#') ++i;
  if (i == text.size()) return std::string_view::npos;
  if (text[i] == '[') return bracketEnd(text, i);
  if (text[i] == '<') {
    const std::size_t close = text.find('>', i);
    return close == std::string_view::npos ? close : close + 1;
  }
  const std::size_t digits = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i == digits ? std::string_view::npos : i;
}

constexpr std::array<std::string_view, 14> kFunctions = {"ABS",    "ACOS", "ASIN", "ATAN", "COS",
                                                         "EXISTS", "EXP",  "FIX",  "FUP",  "LN",
                                                         "ROUND",  "SIN",  "SQRT", "TAN"};

}  // namespace

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && isBlankOrTab(text[at])) ++at;
  return at;
}

std::size_t codeStart(std::string_view piece) {
  std::size_t i = skipBlanks(piece, 0);
  if (i < piece.size() && piece[i] == '/') i = skipBlanks(piece, i + 1);
  if (i < piece.size() && upper(piece[i]) == 'N' && i + 1 < piece.size() && isDigit(piece[i + 1])) {
    ++i;
    while (i < piece.size() && (isDigit(piece[i]) || piece[i] == '.')) ++i;
    i = skipBlanks(piece, i);
  }
  return i;
}

bool isOWordLine(std::string_view piece) {
  const std::size_t i = codeStart(piece);
  if (i == piece.size() || upper(piece[i]) != 'O') return false;
  const std::size_t name = skipBlanks(piece, i + 1);
  return name < piece.size() &&
         (isDigit(piece[name]) || piece[name] == '<' || piece[name] == '#' || piece[name] == '[');
}

std::size_t parametricEnd(std::string_view text, std::size_t at) {
  return text[at] == '[' ? bracketEnd(text, at) : parameterEnd(text, at);
}

std::size_t functionCallEnd(std::string_view text, std::size_t at) {
  for (const std::string_view name : kFunctions) {
    if (text.size() - at < name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k) same = upper(text[at + k]) == name[k];
    if (!same) continue;
    std::size_t i = skipBlanks(text, at + name.size());
    if (i == text.size() || text[i] != '[') continue;
    std::size_t end = bracketEnd(text, i);
    if (end == std::string_view::npos || name != "ATAN") return end;
    // ATAN[y]/[x]
    i = skipBlanks(text, end);
    if (i == text.size() || text[i] != '/') return std::string_view::npos;
    i = skipBlanks(text, i + 1);
    if (i == text.size() || text[i] != '[') return std::string_view::npos;
    return bracketEnd(text, i);
  }
  return 0;
}

}  // namespace pathwrangle
