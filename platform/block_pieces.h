#pragma once

#include <cstddef>
#include <string_view>

namespace pathwrangle {

/// The text of one block and where it stands in the file.
struct BlockText {
  std::string_view text;
  bool first = false;        ///< the file's first block: its first line is the file's
  bool last = false;         ///< the file's last block, which ends with the final piece
  bool plainBreaks = false;  ///< bytes are kept: only CR LF, LF and CR break lines
};

/// Hands out the pieces of one block of a text cut at line breaks, as LineReader hands out
/// those of the whole text: each break ends a piece, with the breaks of findLineBreak, or
/// with `plainBreaks` those of findPlainLineBreak. A block that is not the text's last ends
/// with a break, and has no final piece; the last block ends with its final piece, the text
/// after its last break, empty when it ends with a break.
class BlockPieces {
 public:
  BlockPieces(std::string_view block, bool lastBlock, bool plainBreaks)
      : text_(block), last_(lastBlock), plain_(plainBreaks) {}

  /// Stores the next piece in `*piece` and its break in `*lineBreak` (empty after the final
  /// piece), and returns true; false once every piece has been handed out.
  bool next(std::string_view* piece, std::string_view* lineBreak);

  /// True when the piece last handed out is the text's final piece.
  bool atFinalPiece() const { return finished_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  bool last_;
  bool plain_;
  bool finished_ = false;
};

}  // namespace pathwrangle
