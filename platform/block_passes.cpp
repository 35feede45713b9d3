/*
 * Checks and trims one block's text as a view, copying no bytes.
 */
#include "platform/block_passes.h"

#include "platform/utf8.h"

namespace pathwrangle {

BlockText passText(std::string_view text, bool first, bool last, bool keep, std::size_t* invalid) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  *invalid = keep ? std::string_view::npos : firstInvalidUtf8(text);
  // Comes after the check, so that `*invalid` counts from the block's start, mark included.
  if (first && !keep && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return BlockText{text, first, last, keep};
}

}  // namespace pathwrangle
