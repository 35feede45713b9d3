#include "model/GCodeArray.h"

#include <cstdio>

#include "platform/leading_number.h"
#include "platform/upper_case.h"

namespace pathwrangle {
namespace {

bool isWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || c == '[' || c == ']' || c == ',' || c == '(';
}

// The byte length of the UTF-8 character whose lead byte is `lead`; the text is valid UTF-8.
std::size_t characterLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

void GCodeArray::addCodeFor(std::string_view letter, float value) {
  codes_.emplace_back(letter, value);
}

std::int64_t GCodeArray::indexOf(const GCode& code) const {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (&codes_[i] == &code) return static_cast<std::int64_t>(i);
  }
  return kNotFound;
}

void GCodeArray::parse(std::string_view text) {
  parseUpperCase(upperCase(text, &upperCaseScratch_));
}

void GCodeArray::parseUpperCase(std::string_view text) {
  if (text.empty()) return;
  const std::size_t first =
      std::min(text.size(), characterLength(static_cast<unsigned char>(text[0])));
  std::string_view letter = text.substr(0, first);
  std::size_t valueStart = first;
  for (;;) {
    std::size_t next = valueStart;
    while (next < text.size() && !isWordStart(text[next])) ++next;
    addCodeFor(letter, leadingNumber(text.substr(valueStart, next - valueStart)));
    if (next == text.size() || text[next] == '(') return;
    letter = text.substr(next, 1);
    valueStart = next + 1;
  }
}

void GCodeArray::translateParameter(std::string_view letter, float amount) {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i].letter() == letter) codes_[i].translate(amount);
  }
}

void GCodeArray::scaleValueFor(std::string_view letter, float factor) {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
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
  for (const GCode& code : codes_) {
    code.appendText(out);
    out->push_back(' ');
  }
  out->push_back('\n');
}

void GCodeArray::dump() const {
  for (const GCode& code : codes_) {
    std::printf("%s %f\n", code.letter().c_str(), static_cast<double>(code.value()));
  }
}

}  // namespace pathwrangle
