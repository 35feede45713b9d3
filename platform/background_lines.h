#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/background_blocks.h"

namespace pathwrangle {

/// Hands a text to a consumer of its pieces, split at line feeds, on a thread of its own (see
/// BackgroundBlocks): the text goes over in copies, and is split there.
class BackgroundLines {
 public:
  /// Called with each piece, and whether it is the final one (the text after the last line
  /// feed); the view is valid during the call only.
  using Consumer = std::function<void(std::string_view piece, bool finalPiece)>;

  /// With `everyPlainBreak`, the text is split at CR LF and a lone CR as well as at line feeds
  /// (see findPlainLineBreak).
  explicit BackgroundLines(Consumer consumer, bool everyPlainBreak = false);
  BackgroundLines(const BackgroundLines&) = delete;
  BackgroundLines& operator=(const BackgroundLines&) = delete;

  /// Adds text broken at line feeds; its last piece goes on in the text added next.
  void addText(std::string_view text);
  /// Adds one piece, which holds no line feed, and the line feed after it unless it is the
  /// final piece.
  void addPiece(std::string_view piece, bool finalPiece);
  /// Hands over the rest, and returns once the consumer has taken every piece, the final one
  /// included. Nothing may be added after it.
  void finish();

 private:
  // The most bytes that go over in one record.
  static constexpr std::size_t kPart = std::size_t{32} << 10;

  void read(std::string_view text);  // on the thread

  Consumer consumer_;
  std::string carry_;  // the thread's: the start of a piece that goes on in the next block
  bool everyPlainBreak_;
  bool afterCarriageReturn_ = false;  // the thread's: the last block ended in a CR
  bool finished_ = false;
  BackgroundBlocks blocks_;  // last: it stops the thread before the rest goes
};

}  // namespace pathwrangle
