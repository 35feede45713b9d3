#include "rewrite/expression_words.h"

#include <charconv>
#include <cmath>

#include "rewrite/expression_text.h"

namespace pathwrangle {
namespace {

// The end of a value at `text[at]`: a signed number, parameter, expression or function call;
// npos when none stands there.
std::size_t valueEnd(std::string_view text, std::size_t at) {
  std::size_t i = skipBlanks(text, at);
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) i = skipBlanks(text, i + 1);
  if (i == text.size()) return std::string_view::npos;
  if (text[i] == '#' || text[i] == '[') return parametricEnd(text, i);
  const std::size_t call = functionCallEnd(text, i);
  if (call != 0) return call;
  const WrittenNumber number = readWrittenNumber(text, i);
  return number.end == number.start ? std::string_view::npos : number.end;
}

// The rest of a line holds nothing but blanks and comments.
bool onlyComments(std::string_view text, std::size_t at) {
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == ';') return true;
    if (text[i] == '(') {
      const std::size_t close = text.find(')', i);
      // A comment without its ')' runs to the end of the line.
      if (close == std::string_view::npos) return true;
      i = close;
      continue;
    }
    if (!isBlankOrTab(text[i])) return false;
  }
  return true;
}

// Appends `value` as the shortest decimal without an exponent that reads back as it.
void appendShortest(double value, std::string* out) {
  // Room for any finite double in fixed notation: the largest has 309 digits before the point, and
  // the smallest need fewer than 350 characters.
  char text[400];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  out->append(text, written.ptr);
}

// Appends the decimal `mantissa` x 10^-places, zeros at the end of its fraction dropped.
void appendDecimal(std::int64_t mantissa, int places, std::string* out) {
  std::string digits = std::to_string(mantissa < 0 ? -mantissa : mantissa);
  if (places > 0) {
    // Zeros are put in front until one digit is left for the whole part: 5 with 3 places becomes
    // "0005", then "0.005".
    if (digits.size() <= static_cast<std::size_t>(places)) {
      digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
    while (digits.back() == '0') digits.pop_back();
    // The zeros are dropped as far as the point, so those of the whole part stay: 1500 with 2
    // places is "15.00", then "15".
    if (digits.back() == '.') digits.pop_back();
  }
  if (mantissa < 0) out->push_back('-');
  out->append(digits);
}

}  // namespace

bool isControlLine(std::string_view piece) {
  if (isOWordLine(piece)) return true;
  std::size_t i = codeStart(piece);
  // Assignments, one after another, and nothing else.
  bool assigned = false;
  while (i < piece.size() && piece[i] == '#') {
    const std::size_t name = parametricEnd(piece, i);
    if (name == std::string_view::npos) return false;
    const std::size_t equals = skipBlanks(piece, name);
    if (equals == piece.size() || piece[equals] != '=') return false;
    const std::size_t end = valueEnd(piece, equals + 1);
    if (end == std::string_view::npos) return false;
    assigned = true;
    i = skipBlanks(piece, end);
  }
  return assigned && onlyComments(piece, i);
}

bool hasBraceExpression(std::string_view piece) {
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == ';') return false;
    if (piece[i] == '(') {
      const std::size_t close = piece.find(')', i);
      // An unclosed comment takes the rest of the line, so a '{' in it does not count.
      if (close == std::string_view::npos) return false;
      i = close;
      continue;
    }
    if (piece[i] == '{') return true;
  }
  return false;
}

void appendWrappedValue(std::string_view value, unsigned char letter, const WordEdits::Table& table,
                        std::string* out) {
  const double amount = table.exactAmount[letter];
  const double factor = table.exactFactor[letter];
  const double after = table.exactAfter[letter];
  const bool adds = amount != 0.0;
  // The three steps are independent, and one that would change nothing gets no bracket: "#1" with
  // a factor of 2 alone becomes "[#1*2]".
  const bool scales = !(factor == 1.0);
  const bool places = after != 0.0;
  const std::size_t start = skipBlanks(value, 0);
  out->append(value.substr(0, start));
  const std::string_view expression = value.substr(start);
  // One bracket for each step, each closed after its own: [[[#1+10]*1.5]+4].
  const int steps = int{adds} + int{scales} + int{places};
  // The brackets keep the order of the steps: without them "#1+10*1.5" would scale the 10 and not
  // the sum.
  out->append(static_cast<std::size_t>(steps), '[');
  out->append(expression);
  // A negative amount is subtracted: [#1-10].
  const auto appendSigned = [out](const auto& write) {
    const std::size_t sign = out->size();
    write();
    // The minus written with a number serves as the operator; without one, a '+' is put in at the
    // place noted before writing.
    if ((*out)[sign] != '-') out->insert(sign, 1, '+');
    out->push_back(']');
  };
  if (adds) {
    const WordEdits::Table::DecimalEdit& decimal = table.decimal[letter];
    appendSigned([&] {
      // The decimal form writes the amount from its own digits, with no double in between: -250
      // with 2 places gives "-2.5".
      if (decimal.exact) {
        appendDecimal(decimal.amount, decimal.amountPlaces, out);
      } else {
        appendShortest(amount, out);
      }
    });
  }
  if (scales) {
    out->push_back('*');
    appendShortest(factor, out);
    out->push_back(']');
  }
  if (places) appendSigned([&] { appendShortest(after, out); });
}

WrappedResult appendWrapped(std::string_view piece, const PlacedWords& placed,
                            const WordEdits::Table& table, bool inch, WrapScratch* scratch,
                            std::string* out) {
  WrappedResult result;
  std::string& text = scratch->text;
  text.clear();
  // piece[0, copied) is already in the scratch text, with its words wrapped.
  std::size_t copied = 0;
  for (const PlacedWord& word : placed.words) {
    // Literal numbers are passed over here and copied along with the text between the wrapped
    // words.
    if (!word.parametric || !table.changes[word.letter]) continue;
    text.append(piece.substr(copied, word.number.start - copied));
    appendWrappedValue(piece.substr(word.number.start, word.number.end - word.number.start),
                       word.letter, table, &text);
    copied = word.number.end;
    ++result.wrappedWords;
  }
  if (result.wrappedWords == 0) {
    // Nothing was inserted, so the positions in `placed` still hold and no second scan is needed.
    result.inPlace = appendInPlace(piece, placed, table, inch, out);
    return result;
  }
  text.append(piece.substr(copied));
  // The wrapped words read as expressions again, so that the literal ones are found where they
  // now stand.
  placeWords(text, true, &scratch->placed);
  result.inPlace = appendInPlace(text, scratch->placed, table, inch, out);
  // The wrapping has changed the line even when the second pass edits no literal number.
  result.inPlace.changed = true;
  return result;
}

}  // namespace pathwrangle
