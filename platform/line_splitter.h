#pragma once

#include <cstddef>
#include <string_view>

namespace pathwrangle {

/// Hands out the pieces of a text between line breaks. Each of LF, VT, FF, CR, U+0085,
/// U+2028 and U+2029 ends one piece, so CR LF is two breaks with an empty piece between them.
/// The text after the last break is the final piece, empty when the text ends with a break; a
/// text without any break is one final piece. The text must outlive the splitter.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text) : text_(text) {}

  /// Stores the next piece in `*piece` and returns true, or returns false once every piece,
  /// the final one included, has been handed out.
  bool next(std::string_view* piece);

  /// True when the piece last handed out is the final one.
  bool atFinalPiece() const { return finished_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  bool finished_ = false;
};

/// The length in bytes of the line break that starts at `at`, or 0 when none starts there.
std::size_t lineBreakLength(std::string_view text, std::size_t at);

}  // namespace pathwrangle
