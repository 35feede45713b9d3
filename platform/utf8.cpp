/*
 * Checks UTF-8 by passing over ASCII eight bytes at a time and decoding the rest character by
 * character with ICU. Both public functions share the block skip and finish what it leaves
 * themselves.
 */
#include "platform/utf8.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace pathwrangle {
namespace {

// The top bit of each of eight bytes; a block that has none of them set is all ASCII.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Skips whole 8-byte blocks of ASCII from `i`, the common case for G-code.
std::size_t skipAsciiBlocks(const char* data, std::size_t i, std::size_t size) {
  // Stops at a block with a non-ASCII byte or with fewer than 8 bytes left: for 10 ASCII bytes it
  // returns 8.
  while (i + 8 <= size) {
    std::uint64_t block;
    // memcpy because `data + i` need not be aligned for a 64-bit load.
    std::memcpy(&block, data + i, sizeof block);
    if (block & kHighBits) break;
    i += 8;
  }
  return i;
}

}  // namespace

std::size_t firstInvalidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto size = static_cast<std::int32_t>(text.size());
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    // ICU's macros index with 32-bit integers: check very large texts in slices that end on a
    // character boundary.
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = std::min(text.size(), start + (std::size_t{1} << 30));
      while (end < text.size() && (bytes[end] & 0xC0) == 0x80) ++end;
      const std::size_t bad = firstInvalidUtf8(text.substr(start, end - start));
      // The slice's offset counts from its own start, so `start` is added back.
      if (bad != std::string_view::npos) return start + bad;
      start = end;
    }
    return std::string_view::npos;
  }
  std::int32_t i = 0;
  while (i < size) {
    // `i` is at a character boundary here and stays at one, since only whole ASCII bytes are
    // skipped.
    i = static_cast<std::int32_t>(skipAsciiBlocks(text.data(), static_cast<std::size_t>(i),
                                                  text.size()));
    if (i >= size) break;
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const std::int32_t start = i;
    UChar32 c;
    // Moves `i` past the sequence and makes `c` negative when it is ill-formed, which is why the
    // start was saved.
    U8_NEXT(bytes, i, size, c);
    if (c < 0) return static_cast<std::size_t>(start);
  }
  return std::string_view::npos;
}

bool isAscii(std::string_view text) {
  std::size_t i = skipAsciiBlocks(text.data(), 0, text.size());
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

}  // namespace pathwrangle
