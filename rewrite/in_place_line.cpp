#include "rewrite/in_place_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "rewrite/expression_text.h"

namespace pathwrangle {
namespace {

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
bool isLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
unsigned char upper(char c) { return static_cast<unsigned char>(c & ~0x20); }
// The white space a word's number may have before it within a line.
bool isNumberSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Two decimal digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The powers of ten that doubles hold exactly.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Writes `units` with its last `places` digits as the fraction, ending at `end` and going back;
// the fraction's zeros at the end are dropped, the point and the whole part's zero written as
// `as` had them. Returns the start of the text.
template <typename Unsigned>
[[gnu::always_inline]] inline char* writeDigits(char* end, Unsigned units, int places,
                                                const WrittenNumber& as) {
  int fraction = places;
  while (fraction > 0 && units % 10 == 0) {
    units /= 10;
    --fraction;
  }
  char* p = end;
  int digits = fraction;
  for (; digits >= 2; digits -= 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs + (units % 100) * 2, 2);
    units /= 100;
  }
  if (digits == 1) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (fraction > 0 || as.point) *--p = '.';
  // The whole part, unless it is a zero the number was written without (".5").
  if (units != 0 || as.leadingDigit || fraction == 0) {
    while (units >= 100) {
      p -= 2;
      std::memcpy(p, kDigitPairs + (units % 100) * 2, 2);
      units /= 100;
    }
    if (units >= 10) {
      p -= 2;
      std::memcpy(p, kDigitPairs + units * 2, 2);
    } else {
      *--p = static_cast<char>('0' + units);
    }
  }
  return p;
}

// The eight decimal digits of `units` (below 10^8), zeros before them, one a byte from 0 to 9,
// the first in the lowest byte: each step splits every lane of the one before in two at once,
// so no digit waits for the one after it.
inline std::uint64_t eightDigits(std::uint32_t units) {
  std::uint64_t x = (units / 10000) | (static_cast<std::uint64_t>(units % 10000) << 32);
  // Lanes of four digits into pairs (x * 10486 >> 20 is x / 100 below 10^4).
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007FULL;
  x = hundreds | ((x - hundreds * 100) << 16);
  // Pairs into digits (x * 103 >> 10 is x / 10 below 100).
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000FULL;
  return tens | ((x - tens * 10) << 8);
}

// Writes as writeDigits does, for `units` below 10^8 and at most 7 places, where it may also
// write up to 8 bytes after `end`.
inline char* writeShortDigits(char* end, std::uint32_t units, int places, const WrittenNumber& as) {
  const std::uint64_t digits = eightDigits(units);
  // The high bit of every digit that is not 0.
  const std::uint64_t nonZero = (digits + 0x7F7F7F7F7F7F7F7FULL) & 0x8080808080808080ULL;
  const int leadingZeros = nonZero == 0 ? 8 : std::countr_zero(nonZero) / 8;
  const int trailingZeros = nonZero == 0 ? 8 : std::countl_zero(nonZero) / 8;
  const int fraction = places - std::min(trailingZeros, places);
  int whole = std::max(0, 8 - places - leadingZeros);
  // The whole part's zero, unless the number was written without it (".5").
  if (whole == 0 && (as.leadingDigit || fraction == 0)) whole = 1;
  const bool point = fraction > 0 || as.point;
  char text[16];
  const std::uint64_t ascii = digits + 0x3030303030303030ULL;
  std::memcpy(text, &ascii, 8);
  std::memcpy(text + 8, &ascii, 8);  // bytes to copy past the digits, never kept
  char* const p = end - (whole + (point ? 1 : 0) + fraction);
  // Fixed copies of eight bytes: what lands past a part is written over by the next, or lies
  // past `end`.
  std::memcpy(p, text + (8 - places - whole), 8);
  char* q = p + whole;
  if (point) *q++ = '.';
  std::memcpy(q, text + (8 - places), 8);
  return p;
}

// Appends `value` as appendRewrittenNumber says, with `places` decimals, for the common
// magnitudes: the value scaled to a whole number of its last place, rounded once, and written
// from its last digit back. False, with nothing appended, when the value is too large or has
// too many places for that.
bool appendFixed(double value, const WrittenNumber& as, int places, std::string* out) {
  if (places > 15) return false;
  const double scaled = value * kPowersOfTen[places];
  if (!(std::fabs(scaled) < 1e15)) return false;
  // Half away from zero; the difference of the two is exact at these magnitudes.
  auto rounded = static_cast<long long>(scaled);
  const double rest = scaled - static_cast<double>(rounded);
  if (rest >= 0.5) ++rounded;
  if (rest <= -0.5) --rounded;
  auto units = static_cast<std::uint64_t>(rounded < 0 ? -rounded : rounded);
  char text[40];
  char* p = text + sizeof text;
  // The common magnitudes fit the narrow type, whose divisions by constants are cheaper.
  if (units <= UINT32_MAX) {
    p = writeDigits(p, static_cast<std::uint32_t>(units), places, as);
  } else {
    p = writeDigits(p, units, places, as);
  }
  if (rounded < 0) {
    *--p = '-';
  } else if (as.plus) {
    *--p = '+';
  }
  out->append(p, static_cast<std::size_t>(text + sizeof text - p));
  return true;
}

// Exact decimal arithmetic in 64 bits: a number of up to 15 digits with an amount and a factor
// of a few digits fits well; anything that would overflow goes the way of doubles instead.
constexpr std::int64_t kWholePowersOfTen[] = {1,
                                              10,
                                              100,
                                              1000,
                                              10000,
                                              100000,
                                              1000000,
                                              10000000,
                                              100000000,
                                              1000000000,
                                              10000000000,
                                              100000000000,
                                              1000000000000,
                                              10000000000000,
                                              100000000000000,
                                              1000000000000000,
                                              10000000000000000,
                                              100000000000000000,
                                              1000000000000000000};

enum class Decimal { kWritten, kUnchanged, kTooLong };

// The high 64 bits of a x b.
__extension__ typedef unsigned __int128 Product;
inline std::uint64_t highHalf(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint64_t>((static_cast<Product>(a) * b) >> 64);
}

// |value| divided by 10^n (n from 1 to 18), rounded half away from zero: half the divisor
// added to the magnitude rounds it up at the half. The common small n multiply by the
// divisor's reciprocal, spelt out: inlined into a large function, the compiler fell back to a
// division instruction, many times slower.
[[gnu::always_inline]] inline std::uint64_t roundedDivision(std::uint64_t magnitude, int n) {
  switch (n) {
    case 1:
      return highHalf(magnitude + 5, 0xCCCCCCCCCCCCCCCDULL) >> 3;
    case 2:
      return highHalf((magnitude + 50) >> 2, 0x28F5C28F5C28F5C3ULL) >> 2;
    case 3:
      return highHalf((magnitude + 500) >> 3, 0x20C49BA5E353F7CFULL) >> 4;
    case 4:
      return highHalf(magnitude + 5000, 0x346DC5D63886594BULL) >> 11;
    default: {
      const auto divisor = static_cast<std::uint64_t>(kWholePowersOfTen[n]);
      return (magnitude + divisor / 2) / divisor;
    }
  }
}

// The most text writeDecimal writes: a sign, 19 digits and a point.
constexpr std::size_t kDecimalText = 24;

// Edits `as` by `edit` exactly and writes it with `places` decimals (see appendFixed) into the
// kDecimalText bytes that end at `end`, setting `*start` to where the text begins; the 8 bytes
// after `end` may be written too.
[[gnu::always_inline]] inline Decimal writeDecimal(const WrittenNumber& as,
                                                   const WordEdits::Table::DecimalEdit& edit,
                                                   int places, char* end, char** start,
                                                   bool* negative) {
  const int sumPlaces = std::max<int>(as.decimals, edit.amountPlaces);
  if (sumPlaces - as.decimals > 18 || sumPlaces - edit.amountPlaces > 18) {
    return Decimal::kTooLong;
  }
  std::int64_t value;
  std::int64_t amount;
  std::int64_t sum;
  std::int64_t result;
  std::int64_t before;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(as.digits),
                             kWholePowersOfTen[sumPlaces - as.decimals], &value) ||
      __builtin_mul_overflow(edit.amount, kWholePowersOfTen[sumPlaces - edit.amountPlaces],
                             &amount)) {
    return Decimal::kTooLong;
  }
  if (as.negative) value = -value;
  if (__builtin_add_overflow(value, amount, &sum)) return Decimal::kTooLong;
  if (negative != nullptr) *negative = sum < 0;
  if (__builtin_mul_overflow(sum, edit.factor, &result) ||
      __builtin_mul_overflow(value, kWholePowersOfTen[edit.factorPlaces], &before)) {
    return Decimal::kTooLong;
  }
  // The value as it was, at the result's places.
  if (result == before) return Decimal::kUnchanged;
  const int resultPlaces = sumPlaces + edit.factorPlaces;
  // The sign and the magnitude apart, so that rounding takes no branch on the digits.
  const bool below = result < 0;
  std::uint64_t units =
      below ? 0 - static_cast<std::uint64_t>(result) : static_cast<std::uint64_t>(result);
  if (places >= resultPlaces) {
    std::int64_t scaled;
    if (places - resultPlaces > 18 ||
        __builtin_mul_overflow(result, kWholePowersOfTen[places - resultPlaces], &scaled)) {
      return Decimal::kTooLong;
    }
    units = below ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  } else {
    if (resultPlaces - places > 18) return Decimal::kTooLong;
    units = roundedDivision(units, resultPlaces - places);
  }
  char* p = end;
  if (units < 100000000 && places <= 7) {
    p = writeShortDigits(p, static_cast<std::uint32_t>(units), places, as);
  } else if (units <= UINT32_MAX) {
    p = writeDigits(p, static_cast<std::uint32_t>(units), places, as);
  } else {
    p = writeDigits(p, units, places, as);
  }
  if (below && units != 0) {
    *--p = '-';
  } else if (as.plus) {
    *--p = '+';
  }
  *start = p;
  return Decimal::kWritten;
}

// A RepRap checksum: the XOR of every byte before the '*'.
unsigned checksumOf(std::string_view line) {
  unsigned sum = 0;
  for (const char c : line) sum ^= static_cast<unsigned char>(c);
  return sum & 0xFF;
}

// Copies `size` bytes, as memcpy does, without a call for the short stretches between and in
// the words of a line: two copies of a fixed size that overlap as needed.
inline void copyBytes(char* to, const char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size < 4) {
    if (size == 0) return;
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  } else {
    std::memcpy(to, from, size);
  }
}

constexpr std::uint64_t kEightOnes = 0x0101010101010101ULL;

// How many of the eight bytes of `block` (the first in its lowest byte) are digits before the
// first that is not. Carries and borrows from a byte that is no digit reach only later bytes.
inline int digitRun(std::uint64_t block) {
  const std::uint64_t notDigits =
      (block | (block + kEightOnes * (0x7F - '9')) | (block - kEightOnes * '0')) &
      (kEightOnes * 0x80);
  return notDigits == 0 ? 8 : std::countr_zero(notDigits) / 8;
}

// The value of the first `count` (1 to 8) digits of `block`.
inline std::uint32_t digitsValue(std::uint64_t block, int count) {
  // The digits moved up to the top bytes, with zeros before them: eight digits in all.
  std::uint64_t v = (block - kEightOnes * '0') << (8 * (8 - count));
  v = (v * 10) + (v >> 8);  // pairs
  v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// Reads the digits, point and fraction at `data[i]` eight bytes at a time, without a branch
// for each digit, into `*number` (all but its start and sign), when the line holds eight bytes
// after each run of digits and each run is shorter than that: fewer than 15 digits, so exact.
// Returns false, `*number` left alone, when it cannot tell, and for no digit at all.
[[gnu::always_inline]] inline bool readShortDigits(const char* data, std::size_t size,
                                                   std::size_t i, WrittenNumber* number) {
  if (size < 8 || i > size - 8) return false;
  std::uint64_t block;
  std::memcpy(&block, data + i, sizeof block);
  const int wholeDigits = digitRun(block);
  if (wholeDigits == 8) return false;
  std::uint64_t digits = wholeDigits == 0 ? 0 : digitsValue(block, wholeDigits);
  std::size_t end = i + static_cast<std::size_t>(wholeDigits);
  // The run ended before the block did, so data[end] is on the line.
  const bool point = data[end] == '.';
  int fractionDigits = 0;
  if (point) {
    ++end;
    if (end > size - 8) return false;
    std::memcpy(&block, data + end, sizeof block);
    fractionDigits = digitRun(block);
    if (fractionDigits == 8) return false;
    if (fractionDigits > 0) {
      digits = digits * static_cast<std::uint64_t>(kWholePowersOfTen[fractionDigits]) +
               digitsValue(block, fractionDigits);
    }
    end += static_cast<std::size_t>(fractionDigits);
  }
  if (wholeDigits == 0 && fractionDigits == 0) return false;
  number->end = end;
  number->point = point;
  number->leadingDigit = wholeDigits > 0;
  number->decimals = fractionDigits;
  number->exactDigits = true;
  number->digits = digits;
  return true;
}

// Reads as readWrittenNumber does into `*into`, inlined into the scan over a line. Each field
// is set on its own: a fresh number for each word is zeroed with a string instruction whose
// start-up costs more than all the rest of its reading.
[[gnu::always_inline]] inline void readNumberInto(std::string_view text, std::size_t at,
                                                  WrittenNumber* into) {
  WrittenNumber& number = *into;
  number.start = number.end = at;
  number.value = 0.0;
  number.decimals = 0;
  number.point = false;
  number.leadingDigit = true;
  number.plus = false;
  number.readable = true;
  number.negative = false;
  number.bare = false;
  number.exactDigits = false;
  number.digits = 0;
  std::size_t i = at;
  while (i < text.size() && isNumberSpace(text[i])) ++i;
  const std::size_t start = i;
  const char* const data = text.data();
  const std::size_t size = text.size();
  bool plus = false;
  bool minus = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    plus = text[i] == '+';
    minus = !plus;
    ++i;
  }
  if (readShortDigits(data, size, i, &number)) {
    number.start = start;
    number.plus = plus;
    number.negative = minus;
    return;
  }
  // The digits as one integer, while it stays exact: most numbers are read from it alone.
  std::uint64_t digits = 0;
  const std::size_t whole = i;
  for (; i < size && isDigit(data[i]); ++i) digits = digits * 10 + (data[i] - '0');
  const bool leadingDigit = i > whole;
  bool point = false;
  std::size_t fraction = i;
  if (i < text.size() && text[i] == '.') {
    point = true;
    fraction = ++i;
    for (; i < size && isDigit(data[i]); ++i) digits = digits * 10 + (data[i] - '0');
  }
  if (!leadingDigit && i == fraction) {
    // No digit at all. A sign or a point alone reads as 0, as strtof reads it: it is the
    // number's text, to be replaced whole ("X-" moved by 1 is "X1", not "X1-").
    if (i > start) {
      number.start = start;
      number.end = i;
      number.bare = true;
      number.plus = plus;
      number.point = point;
      number.leadingDigit = false;
      number.exactDigits = true;
    }
    return;
  }
  number.start = start;
  number.end = i;
  number.plus = plus;
  number.point = point;
  number.leadingDigit = leadingDigit;
  number.decimals = point ? static_cast<int>(i - fraction) : 0;
  const std::size_t digitCount = (fraction - whole) - (point ? 1 : 0) + (i - fraction);
  number.negative = minus;
  if (digitCount <= 15) {
    // The value is worked out from these when it is wanted: most edits need only them.
    number.exactDigits = true;
    number.digits = digits;
    return;
  }
  const char* const first = text.data() + start + (plus ? 1 : 0);
  const std::from_chars_result read =
      std::from_chars(first, text.data() + i, number.value, std::chars_format::fixed);
  number.readable = read.ec == std::errc() && read.ptr == text.data() + i;
  return;
}

}  // namespace

WrittenNumber readWrittenNumber(std::string_view text, std::size_t at) {
  WrittenNumber number;
  readNumberInto(text, at, &number);
  return number;
}

void appendRewrittenNumber(double value, const WrittenNumber& as, int decimals, std::string* out) {
  // More decimals than a double holds add nothing but zeros and length.
  const int places = std::min(std::max(as.decimals, decimals), 40);
  if (appendFixed(value, as, places, out)) return;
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

namespace {

// Reads the words of `piece` as placeWords says, handing each to `take`; a word whose letter
// `wanted` turns down (which it may only without `parameters`) is passed over unread, its
// number then read as the text between words. Sets `*checksum`.
// The bytes that begin a word, a comment or a checksum.
constexpr std::array<bool, 256> kScanStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 'A'; c <= 'Z'; ++c) stops[c] = stops[c + ('a' - 'A')] = true;
  stops[';'] = stops['('] = stops['*'] = true;
  stops['@'] = stops['^'] = true;
  return stops;
}();

template <typename Wanted, typename Take>
bool scanWords(std::string_view piece, bool parameters, std::size_t* checksum, Wanted wanted,
               Take take) {
  *checksum = std::string_view::npos;
  std::size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
  if (i < piece.size() && piece[i] == '/') ++i;
  bool afterLetter = false;
  PlacedWord word;  // each word read into the same one, every field set again
  while (i < piece.size()) {
    if (!parameters) {
      // Between words, plain lines hold nothing that needs a look but these bytes.
      while (i < piece.size() && !kScanStops[static_cast<unsigned char>(piece[i])]) ++i;
      if (i == piece.size()) break;
    }
    const char c = piece[i];
    if (c == ';') break;
    if (c == '(') {
      const std::size_t close = piece.find(')', i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    // LinuxCNC's polar words '@' and '^' are read as words of those letters.
    if (isLetter(c) || c == '@' || c == '^') {
      if (parameters && afterLetter) return false;
      if (!wanted(upper(c))) {
        ++i;
        continue;
      }
      word.letter = upper(c);
      word.parametric = false;
      readNumberInto(piece, i + 1, &word.number);
      std::size_t next = word.number.end;
      if (parameters && (word.number.start == word.number.end || word.number.bare)) {
        std::size_t value = i + 1;
        while (value < piece.size() && isNumberSpace(piece[value])) ++value;
        if (value < piece.size() && (piece[value] == '-' || piece[value] == '+')) ++value;
        const std::size_t call = value < piece.size() ? functionCallEnd(piece, value) : 0;
        if (call != 0 || (value < piece.size() && (piece[value] == '#' || piece[value] == '['))) {
          const std::size_t end = call != 0 ? call : parametricEnd(piece, value);
          if (end == std::string_view::npos) return false;
          word.parametric = true;
          word.number.end = next = end;
        }
      }
      // A letter right after a letter: an extended command's name, which parsing would have
      // kept verbatim.
      afterLetter = next == i + 1;
      take(word);
      i = next;
      continue;
    }
    afterLetter = false;
    if (c == '*' && i + 1 < piece.size() && isDigit(piece[i + 1])) {
      *checksum = i;
      ++i;
      while (i < piece.size() && isDigit(piece[i])) ++i;
      continue;
    }
    if (parameters && c != ' ' && c != '\t') return false;
    ++i;
  }
  return true;
}

// Rewrites a line in place, word by word, into the output. The text of a changed line is
// gathered in a buffer of its own and appended at once: most lines fit it, and a line is then
// one copy into the output instead of one for each stretch between its numbers.
class InPlaceWriter {
 public:
  InPlaceWriter(std::string_view piece, const WordEdits::Table& table, bool inch, std::string* out)
      : piece_(piece), table_(table), inch_(inch), out_(out), lineStart_(out->size()) {}

  [[gnu::always_inline]] void edit(const PlacedWord& word) {
    if (word.parametric || !table_.changes[word.letter]) return;
    const WrittenNumber& number = word.number;
    // A scaled X, Y or Z that is negative once moved is warned about, as the word-by-word
    // rewriting does.
    const bool warns = table_.edits[word.letter].warns;
    bool negative = false;
    const WordEdits::Table::DecimalEdit& exact = table_.decimal[word.letter];
    if (number.exactDigits && exact.exact) {
      char text[kDecimalText + 8];
      char* const end = text + kDecimalText;
      char* start;
      const int places = std::max(number.decimals, fewestDecimals(inch_));
      const Decimal done =
          writeDecimal(number, exact, places, end, &start, warns ? &negative : nullptr);
      if (done != Decimal::kTooLong) {
        result_.negativeDirectionalValues += negative;
        if (done == Decimal::kUnchanged) return;
        copyTo(number.start);
        put(start, static_cast<std::size_t>(end - start));
        copied_ = number.end;
        result_.changed = true;
        return;
      }
    }
    // The general way, straight into the output.
    flush();
    const std::size_t before = out_->size();
    out_->append(piece_.substr(copied_, number.start - copied_));
    bool beyondFloat = false;
    const bool changed = appendEditedNumber(number, word.letter, table_, inch_, out_,
                                            warns ? &negative : nullptr, &beyondFloat);
    result_.negativeDirectionalValues += negative;
    result_.beyondFloat |= beyondFloat;
    if (!changed) {
      out_->resize(before);
      return;
    }
    copied_ = number.end;
    result_.changed = true;
  }

  // Appends the rest of the line, its checksum at `checksum` (or npos) made again if changed.
  InPlaceResult finish(std::size_t checksum) {
    if (!result_.changed) {
      out_->append(piece_);
      return result_;
    }
    if (checksum == std::string_view::npos || checksum < copied_) {
      copyTo(piece_.size());
      flush();
      return result_;
    }
    // The checksum stands after every word rewritten, so what comes before it is all in *out.
    copyTo(checksum);
    flush();
    std::size_t end = checksum + 1;
    while (end < piece_.size() && isDigit(piece_[end])) ++end;
    const unsigned sum = checksumOf(std::string_view(*out_).substr(lineStart_));
    out_->push_back('*');
    out_->append(std::to_string(sum));
    out_->append(piece_.substr(end));
    return result_;
  }

 private:
  // Copies piece_[copied_, to) to the line's text.
  void copyTo(std::size_t to) {
    put(piece_.data() + copied_, to - copied_);
    copied_ = to;
  }

  void put(const char* text, std::size_t size) {
    if (size > sizeof buffer_ - used_) {
      flush();
      if (size > sizeof buffer_) {
        out_->append(text, size);
        return;
      }
    }
    copyBytes(buffer_ + used_, text, size);
    used_ += size;
  }

  void flush() {
    out_->append(buffer_, used_);
    used_ = 0;
  }

  std::string_view piece_;
  const WordEdits::Table& table_;
  bool inch_;
  std::string* out_;
  std::size_t lineStart_;
  std::size_t copied_ = 0;  // piece_[0, copied_) is in *out_ and buffer_
  InPlaceResult result_;
  std::size_t used_ = 0;  // buffer_[0, used_) comes after *out_
  char buffer_[256];
};

}  // namespace

bool leavesFloatRange(double read, double written) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  return std::fabs(read) <= kFloatMax && !(std::fabs(written) <= kFloatMax);
}

double valueOf(const WrittenNumber& number) {
  if (!number.exactDigits) return number.value;
  // Both are exact doubles, so the one division rounds the decimal correctly. Below 10^15, the
  // signed conversion is exact and needs no unsigned fix-up.
  const double magnitude =
      static_cast<double>(static_cast<std::int64_t>(number.digits)) / kPowersOfTen[number.decimals];
  return number.negative ? -magnitude : magnitude;
}

bool appendEditedNumber(const WrittenNumber& as, unsigned char letter,
                        const WordEdits::Table& table, bool inch, std::string* out, bool* negative,
                        bool* beyondFloat) {
  const WordEdits::Table::DecimalEdit& edit = table.decimal[letter];
  const int places = std::min(std::max(as.decimals, fewestDecimals(inch)), 40);
  if (as.exactDigits && edit.exact) {
    char text[kDecimalText + 8];
    char* const end = text + kDecimalText;
    char* start;
    switch (writeDecimal(as, edit, places, end, &start, negative)) {
      case Decimal::kWritten:
        out->append(start, static_cast<std::size_t>(end - start));
        return true;
      case Decimal::kUnchanged:
        return false;
      case Decimal::kTooLong:
        break;
    }
  }
  const double original = valueOf(as);
  if (negative != nullptr) *negative = original + table.exactAmount[letter] < 0.0;
  if (!as.readable) return false;
  const double value = table.editedExactly(letter, original);
  if (value == original) return false;
  // Numbers edited exactly have at most 15 digits, so only this path can leave the range.
  if (beyondFloat != nullptr && leavesFloatRange(original, value)) *beyondFloat = true;
  appendRewrittenNumber(value, as, fewestDecimals(inch), out);
  return true;
}

bool placeWords(std::string_view piece, bool parameters, PlacedWords* placed) {
  placed->words.clear();
  return scanWords(
      piece, parameters, &placed->checksum, [](unsigned char) { return true; },
      [&](const PlacedWord& word) { placed->words.push_back(word); });
}

InPlaceResult appendInPlace(std::string_view piece, const PlacedWords& placed,
                            const WordEdits::Table& table, bool inch, std::string* out) {
  InPlaceWriter writer(piece, table, inch, out);
  for (const PlacedWord& word : placed.words) writer.edit(word);
  return writer.finish(placed.checksum);
}

// Compiled on its own, as the hot loop it is: inlined into the whole run, the compiler weighed
// it as a cold part of a large function and divided by ten with a division instruction.
[[gnu::noinline]] InPlaceResult appendInPlace(std::string_view piece, const WordEdits::Table& table,
                                              bool inch, std::string* out) {
  InPlaceWriter writer(piece, table, inch, out);
  std::size_t checksum;
  scanWords(
      piece, false, &checksum, [&](unsigned char letter) { return table.changes[letter]; },
      [&](const PlacedWord& word) { writer.edit(word); });
  return writer.finish(checksum);
}

}  // namespace pathwrangle
