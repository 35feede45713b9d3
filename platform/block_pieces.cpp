#include "platform/block_pieces.h"

#include "platform/line_splitter.h"

namespace pathwrangle {

bool BlockPieces::next(std::string_view* piece, std::string_view* lineBreak) {
  if (finished_) return false;
  std::size_t length = 0;
  const std::size_t found = plain_ ? findPlainLineBreak(text_, position_, &length)
                                   : findLineBreak(text_, position_, &length);
  if (found != std::string_view::npos) {
    *piece = text_.substr(position_, found - position_);
    *lineBreak = text_.substr(found, length);
    position_ = found + length;
    return true;
  }
  // Another block follows one that ends with a break: it has no final piece.
  if (!last_) {
    finished_ = true;
    return false;
  }
  *piece = text_.substr(position_);
  *lineBreak = {};
  position_ = text_.size();
  finished_ = true;
  return true;
}

}  // namespace pathwrangle
