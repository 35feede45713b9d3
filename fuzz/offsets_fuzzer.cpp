// Reads a -t text: one word for every ','-separated piece, with letters that are trimmed and
// upper case, whatever the text; a text the check accepts gives only words that move a
// translatable letter by a finite amount, or empty ones.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "platform/upper_case.h"
#include "platform/utf8.h"
#include "rewrite/offsets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (pathwrangle::firstInvalidUtf8(text) != std::string_view::npos) return 0;
  const pathwrangle::Offsets offsets = pathwrangle::parseOffsets(text);
  std::size_t commas = 0;
  for (const char c : text) commas += c == ',';
  FUZZ_CHECK(offsets.size() == commas + 1);
  std::string upper;
  for (const pathwrangle::GCode& offset : offsets) {
    const std::string& letter = offset.letter();
    FUZZ_CHECK(letter.find_first_of(",:=") == std::string::npos);
    if (!letter.empty()) {
      FUZZ_CHECK(letter.front() != ' ' && letter.front() != '\t');
      FUZZ_CHECK(letter.back() != ' ' && letter.back() != '\t');
    }
    FUZZ_CHECK(pathwrangle::upperCase(letter, &upper) == letter);
  }
  if (!pathwrangle::offsetsError(text).empty()) return 0;
  for (const pathwrangle::GCode& offset : offsets) {
    if (offset.letter().empty()) continue;
    FUZZ_CHECK(offset.letter().size() == 1 && offset.isTranslatable());
    FUZZ_CHECK(std::isfinite(offset.value()));
  }
  return 0;
}
