/*
 * The caller's thread copies text into blocks, and read() cuts it into pieces on the blocks'
 * thread. A piece that lies within one block reaches the consumer as a view into it; one that
 * crosses blocks is gathered in carry_ first. finish() must come last, since the final piece is
 * handed over only there.
 */
#include "platform/background_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pathwrangle {

BackgroundLines::BackgroundLines(Consumer consumer, bool everyPlainBreak)
    : consumer_(std::move(consumer)),
      everyPlainBreak_(everyPlainBreak),
      blocks_({[this](std::string_view text) { read(text); }}) {}

void BackgroundLines::addText(std::string_view text) {
  while (!text.empty()) {
    const std::size_t part = std::min(text.size(), kPart);
    char* at = blocks_.claim(part);
    std::memcpy(at, text.data(), part);
    blocks_.advance(at + part);
    text.remove_prefix(part);
  }
}

void BackgroundLines::addPiece(std::string_view piece, bool finalPiece) {
  // With its line feed, a piece of kPart bytes would need a record of kPart + 1, so it goes over
  // in parts.
  if (piece.size() >= kPart) {
    addText(piece);
    if (!finalPiece) addText("\n");
    return;
  }
  char* at = blocks_.claim(piece.size() + 1);
  std::memcpy(at, piece.data(), piece.size());
  at += piece.size();
  if (!finalPiece) *at++ = '\n';
  blocks_.advance(at);
}

void BackgroundLines::finish() {
  if (finished_) return;
  finished_ = true;
  blocks_.finish();
  // What read() left after the last break, empty when the text ended with one.
  consumer_(carry_, true);
}

void BackgroundLines::read(std::string_view text) {
  if (afterCarriageReturn_) {
    // The CR ended a piece already; the LF that may follow it belongs to that break.
    afterCarriageReturn_ = false;
    if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
  }
  for (std::size_t lineFeed;
       (lineFeed = everyPlainBreak_ ? text.find_first_of("\r\n") : text.find('\n')) !=
       std::string_view::npos;) {
    if (carry_.empty()) {
      consumer_(text.substr(0, lineFeed), false);
    } else {
      carry_.append(text.substr(0, lineFeed));
      consumer_(carry_, false);
      carry_.clear();
    }
    if (text[lineFeed] == '\r') {
      // Whether an LF follows shows only in the next block: "a\r" then "\nb" must not give an
      // empty piece between "a" and "b".
      if (lineFeed + 1 == text.size()) {
        afterCarriageReturn_ = true;
        return;
      }
      if (text[lineFeed + 1] == '\n') ++lineFeed;
    }
    text.remove_prefix(lineFeed + 1);
  }
  carry_.append(text);
}

}  // namespace pathwrangle
