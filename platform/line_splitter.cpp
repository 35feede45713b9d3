#include "platform/line_splitter.h"

namespace pathwrangle {

std::size_t lineBreakLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead >= 0x0A && lead <= 0x0D) return 1;
  if (lead == 0xC2 && at + 1 < text.size() && byte(at + 1) == 0x85) return 2;
  if (lead == 0xE2 && at + 2 < text.size() && byte(at + 1) == 0x80 &&
      (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
    return 3;
  }
  return 0;
}

bool LineSplitter::next(std::string_view* piece) {
  if (finished_) return false;
  const std::size_t start = position_;
  for (std::size_t i = start; i < text_.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text_[i]);
    // Only these bytes can begin a break; everything else is skipped with one comparison.
    if ((lead > 0x0D || lead < 0x0A) && lead != 0xC2 && lead != 0xE2) continue;
    const std::size_t length = lineBreakLength(text_, i);
    if (length == 0) continue;
    *piece = text_.substr(start, i - start);
    position_ = i + length;
    return true;
  }
  *piece = text_.substr(start);
  position_ = text_.size();
  finished_ = true;
  return true;
}

}  // namespace pathwrangle
