#include "platform/line_splitter.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace pathwrangle {
namespace {

// Sixteen bytes at a time, in the compiler's portable vector type: a comparison gives each
// byte 0xFF where it holds and 0 where not, and the target's own vector instructions do it.
using Bytes = unsigned char __attribute__((vector_size(16)));

// The offset in `bytes` of the first one that could begin a line break, a byte from 0x0A to
// 0x0D or one of the lead bytes 0xC2 and 0xE2, or 16 when there is none. The lead bytes may be
// false alarms, which the byte check sorts out.
std::size_t firstBreakCandidate(const Bytes& bytes) {
  const auto hits = (bytes - 0x0A <= 3) | (bytes == 0xC2) | (bytes == 0xE2);
  std::uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  if constexpr (std::endian::native == std::endian::big) {
    halves[0] = __builtin_bswap64(halves[0]);
    halves[1] = __builtin_bswap64(halves[1]);
  }
  if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
  if (halves[1] != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
  return 16;
}

std::size_t breakLengthAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead == '\r' && at + 1 < text.size() && byte(at + 1) == '\n') return 2;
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
  while (i + 16 <= size) {
    Bytes bytes;
    std::memcpy(&bytes, text.data() + i, sizeof bytes);
    const std::size_t candidate = firstBreakCandidate(bytes);
    if (candidate == 16) {
      i += 16;
      continue;
    }
    i += candidate;
    const std::size_t found = breakLengthAt(text, i);
    if (found != 0) {
      *length = found;
      return i;
    }
    ++i;
  }
  for (; i < size; ++i) {
    const std::size_t found = breakLengthAt(text, i);
    if (found != 0) {
      *length = found;
      return i;
    }
  }
  return std::string_view::npos;
}

std::size_t findPlainLineBreak(std::string_view text, std::size_t from, std::size_t* length) {
  std::size_t i = from;
  const std::size_t size = text.size();
  while (i + 16 <= size) {
    Bytes bytes;
    std::memcpy(&bytes, text.data() + i, sizeof bytes);
    const auto hits = (bytes == '\n') | (bytes == '\r');
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    if constexpr (std::endian::native == std::endian::big) {
      halves[0] = __builtin_bswap64(halves[0]);
      halves[1] = __builtin_bswap64(halves[1]);
    }
    // Straight to the first break of the block, rather than byte by byte from its start.
    if (halves[0] != 0) {
      i += static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
      break;
    }
    if (halves[1] != 0) {
      i += 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
      break;
    }
    i += 16;
  }
  for (; i < size; ++i) {
    if (text[i] == '\n') {
      *length = 1;
      return i;
    }
    if (text[i] == '\r') {
      *length = i + 1 < size && text[i + 1] == '\n' ? 2 : 1;
      return i;
    }
  }
  return std::string_view::npos;
}

bool LineSplitter::next(std::string_view* piece) {
  if (finished_) return false;
  const std::size_t start = position_;
  std::size_t length = 0;
  const std::size_t found =
      plain_ ? findPlainLineBreak(text_, start, &length) : findLineBreak(text_, start, &length);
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
