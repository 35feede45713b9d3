#pragma once

#include <cstddef>
#include <string_view>

namespace pathwrangle {

/// The position of the first line break in `text` at or after `from`, or
/// std::string_view::npos; `*length` is set to its length in bytes. The breaks are the pair
/// CR LF (two bytes), LF, VT, FF and CR (one byte each), U+0085 (two bytes) and U+2028 and
/// U+2029 (three bytes). A CR at the very end of `text` is a break of its own.
std::size_t findLineBreak(std::string_view text, std::size_t from, std::size_t* length);

/// Like findLineBreak, but the only breaks are CR LF, LF and a lone CR: the breaks of text kept
/// byte for byte, whatever its encoding.
std::size_t findPlainLineBreak(std::string_view text, std::size_t from, std::size_t* length);

/// Hands out the pieces of a text between line breaks (see findLineBreak, or with
/// `plainBreaks` findPlainLineBreak): each break ends one piece, and CR LF is one break. The
/// text after the last break is the final piece, empty when the text ends with a break; a text
/// without any break is one final piece. The text must outlive the splitter.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text, bool plainBreaks = false)
      : text_(text), plain_(plainBreaks) {}

  /// Stores the next piece in `*piece` and returns true, or returns false once every piece,
  /// the final one included, has been handed out.
  bool next(std::string_view* piece);

  /// True when the piece last handed out is the final one.
  bool atFinalPiece() const { return finished_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  bool plain_;
  bool finished_ = false;
};

}  // namespace pathwrangle
