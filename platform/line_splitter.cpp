#include "platform/line_splitter.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace pathwrangle {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Non-zero when some byte of `block` could begin a line break: a byte from 0x0A to 0x0D,
// or one of the lead bytes 0xC2 and 0xE2. Bytes at or above 0x80 other than those two may set
// false alarms; the byte check sorts them out.
std::uint64_t mayHoldBreak(std::uint64_t block) {
  // Bytes below 0x80 in the range 0x0A..0x0D: (b + 0x76) sets the high bit from 0x0A on, and
  // (b + 0x72) from 0x0E on; the range is where the first is set and the second is not.
  const std::uint64_t low = block & ~kHighs;
  const std::uint64_t controls = (low + kOnes * 0x76) & ~(low + kOnes * 0x72) & ~block & kHighs;
  const std::uint64_t c2 = block ^ (kOnes * 0xC2);
  const std::uint64_t e2 = block ^ (kOnes * 0xE2);
  const std::uint64_t leads = ((c2 - kOnes) & ~c2) | ((e2 - kOnes) & ~e2);
  return controls | (leads & kHighs);
}

std::size_t breakLengthAt(std::string_view text, std::size_t at) {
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

}  // namespace

std::size_t findLineBreak(std::string_view text, std::size_t from, std::size_t* length) {
  std::size_t i = from;
  const std::size_t size = text.size();
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t block;
      std::memcpy(&block, text.data() + i, sizeof block);
      const std::uint64_t candidates = mayHoldBreak(block);
      if (candidates == 0) {
        i += 8;
        continue;
      }
      // The lowest flagged byte is always a real candidate (little-endian order).
      i += static_cast<std::size_t>(std::countr_zero(candidates)) / 8;
      const std::size_t found = breakLengthAt(text, i);
      if (found != 0) {
        *length = found;
        return i;
      }
      ++i;
      continue;
    }
    const std::size_t found = breakLengthAt(text, i);
    if (found != 0) {
      *length = found;
      return i;
    }
    ++i;
  }
  return std::string_view::npos;
}

bool LineSplitter::next(std::string_view* piece) {
  if (finished_) return false;
  const std::size_t start = position_;
  std::size_t length = 0;
  const std::size_t found = findLineBreak(text_, start, &length);
  if (found == std::string_view::npos) {
    *piece = text_.substr(start);
    position_ = text_.size();
    finished_ = true;
  } else {
    *piece = text_.substr(start, found - start);
    position_ = found + length;
  }
  return true;
}

}  // namespace pathwrangle
