#pragma once

#include <string>
#include <string_view>

namespace pathwrangle {

/// Writes the Unicode upper case of the UTF-8 `text` into `*out` (replacing its content) and
/// returns a view of it. Uses the root locale's full case mapping, never the user's locale, so
/// 'i' becomes 'I' everywhere and 'ß' becomes 'SS'. ASCII text takes a fast path without ICU.
/// The view stays valid until `*out` is next changed.
std::string_view upperCase(std::string_view text, std::string* out);

}  // namespace pathwrangle
