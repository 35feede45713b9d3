#pragma once

#include <cstddef>
#include <string_view>

namespace pathwrangle {

/// The offset of the first byte of `text` that does not belong to a well-formed UTF-8
/// sequence (overlong forms, surrogates, code points above U+10FFFF, truncated sequences and
/// stray continuation bytes are all ill-formed), or std::string_view::npos when the whole text
/// is valid UTF-8.
std::size_t firstInvalidUtf8(std::string_view text);

/// True when every byte of `text` is below 0x80.
bool isAscii(std::string_view text);

}  // namespace pathwrangle
