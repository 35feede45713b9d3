#include "model/GCodeArray.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/leading_number.h"
#include "platform/number_text.h"
#include "platform/upper_case.h"
#include "platform/utf8.h"

namespace pathwrangle {
namespace {

// Lower-case ASCII letters start words too: they are read as their upper case.
constexpr std::array<bool, 256> kWordStarts = [] {
  std::array<bool, 256> starts{};
  for (int c = 'A'; c <= 'Z'; ++c) starts[c] = starts[c + ('a' - 'A')] = true;
  starts['['] = starts[']'] = starts[','] = starts['('] = true;
  return starts;
}();

// Bytes of a plain code line: letters, and the bytes a number or the blanks between words
// are made of.
constexpr unsigned char kPlainLetter = 1;
constexpr unsigned char kPlainFiller = 2;
constexpr std::array<unsigned char, 256> kPlainBytes = [] {
  std::array<unsigned char, 256> bytes{};
  for (int c = 'A'; c <= 'Z'; ++c) bytes[c] = bytes[c + ('a' - 'A')] = kPlainLetter;
  for (int c = '0'; c <= '9'; ++c) bytes[c] = kPlainFiller;
  for (const char c : {'.', '+', '-', ' ', '\t'})
    bytes[static_cast<unsigned char>(c)] = kPlainFiller;
  return bytes;
}();

unsigned char plainClass(char c) { return kPlainBytes[static_cast<unsigned char>(c)]; }

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

bool isWordStart(char c) { return kWordStarts[static_cast<unsigned char>(c)]; }

// The byte length of the UTF-8 character whose lead byte is `lead`; the text is valid UTF-8.
std::size_t characterLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

void GCodeArray::addCodeFor(std::string_view letter, float value) {
  if (count_ == codes_.size()) {
    codes_.emplace_back(letter, value);
  } else {
    codes_[count_].setLetter(letter);
    codes_[count_].setValue(value);
  }
  ++count_;
}

std::int64_t GCodeArray::indexOf(const GCode& code) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (&codes_[i] == &code) return static_cast<std::int64_t>(i);
  }
  return kNotFound;
}

void GCodeArray::parse(std::string_view text) {
  // ASCII text needs no copy: its letters are upper-cased as they are read.
  parseUpperCase(isAscii(text) ? text : upperCase(text, &upperCaseScratch_));
}

void GCodeArray::parseUpperCase(std::string_view text) { parseUpperCasePrefix(text, SIZE_MAX); }

std::size_t GCodeArray::parseUpperCasePrefix(std::string_view text, std::size_t maxWords) {
  if (text.empty()) return 0;
  const std::size_t first =
      std::min(text.size(), characterLength(static_cast<unsigned char>(text[0])));
  char upperLetter = asciiUpper(text[0]);
  std::string_view letter = first == 1 ? std::string_view(&upperLetter, 1) : text.substr(0, first);
  std::size_t valueStart = first;
  for (std::size_t words = 1;; ++words) {
    // A word's value text runs to the next word start, and so holds no letter: its leading
    // number has no exponent, and reading it unchanged is the same as upper-cased. So the
    // number is read first and the search for the next word start goes on from its end.
    std::size_t numberLength = 0;
    const float value = leadingNumberWithoutExponent(text.substr(valueStart), &numberLength);
    std::size_t next = valueStart + numberLength;
    while (next < text.size() && !isWordStart(text[next])) ++next;
    addCodeFor(letter, value);
    if (next == text.size() || text[next] == '(') return text.size();
    // The rest starts with a word start other than '(', whose parse is the same first or not.
    if (words >= maxWords) return next;
    upperLetter = asciiUpper(text[next]);
    letter = std::string_view(&upperLetter, 1);
    valueStart = next + 1;
  }
}

template <bool kModesOnly>
bool GCodeArray::parsePlainWordsOf(std::string_view text, std::size_t maxWords) {
  count_ = 0;
  std::size_t i = 0;
  if (text.empty() || plainClass(text[0]) != kPlainLetter) return false;
  do {
    const char letter = asciiUpper(text[i++]);
    if (i < text.size() && plainClass(text[i]) == kPlainLetter) return false;
    std::size_t numberLength = 0;
    // A number left unread is plain bytes, which the loop below passes over all the same.
    const float value = kModesOnly && letter != 'G' && letter != 'M' && letter != 'L'
                            ? 0.0f
                            : leadingNumberWithoutExponent(text.substr(i), &numberLength);
    // What the number leaves up to the next letter is ignored, as long as it is plain.
    for (i += numberLength; i < text.size() && plainClass(text[i]) == kPlainFiller;) ++i;
    if (i < text.size() && plainClass(text[i]) != kPlainLetter) return false;
    if (count_ == maxWords) return false;
    addLetterCode(letter, value);
  } while (i < text.size());
  return true;
}

template bool GCodeArray::parsePlainWordsOf<false>(std::string_view, std::size_t);
template bool GCodeArray::parsePlainWordsOf<true>(std::string_view, std::size_t);

void GCodeArray::translateParameter(std::string_view letter, float amount) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (codes_[i].letter() == letter) codes_[i].translate(amount);
  }
}

void GCodeArray::scaleValueFor(std::string_view letter, float factor) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (codes_[i].letter() == letter && codes_[i].scale(factor)) {
      std::printf("%.*s\n", static_cast<int>(kNegativeDirectionalWarning.size()),
                  kNegativeDirectionalWarning.data());
    }
  }
}

std::string GCodeArray::stringValue() const {
  std::string text;
  appendText(&text);
  return text;
}

void GCodeArray::appendText(std::string* out) const {
  appendWords(out);
  out->push_back('\n');
}

void GCodeArray::appendWords(std::string* out) const {
  // Make room for the longest text the words can have, write in place, then trim.
  std::size_t room = 0;
  for (std::size_t i = 0; i < count_; ++i)
    room += codes_[i].letter().size() + kNumberTextCapacity + 1;
  const std::size_t start = out->size();
  out->resize(start + room);
  char* p = out->data() + start;
  for (std::size_t i = 0; i < count_; ++i) {
    const std::string& letter = codes_[i].letter();
    if (letter.size() == 1) {
      *p = letter[0];
    } else {
      std::memcpy(p, letter.data(), letter.size());
    }
    p = codes_[i].writeNumber(p + letter.size());
    *p++ = ' ';
  }
  out->resize(static_cast<std::size_t>(p - out->data()));
}

void GCodeArray::dump() const {
  for (std::size_t i = 0; i < count_; ++i) {
    std::printf("%s %f\n", codes_[i].letter().c_str(), static_cast<double>(codes_[i].value()));
  }
}

}  // namespace pathwrangle
