#include "platform/background_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pathwrangle {

BackgroundLines::BackgroundLines(Consumer consumer)
    : consumer_(std::move(consumer)), blocks_({[this](std::string_view text) { read(text); }}) {}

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
  consumer_(carry_, true);
}

void BackgroundLines::read(std::string_view text) {
  for (std::size_t lineFeed; (lineFeed = text.find('\n')) != std::string_view::npos;) {
    if (carry_.empty()) {
      consumer_(text.substr(0, lineFeed), false);
    } else {
      carry_.append(text.substr(0, lineFeed));
      consumer_(carry_, false);
      carry_.clear();
    }
    text.remove_prefix(lineFeed + 1);
  }
  carry_.append(text);
}

}  // namespace pathwrangle
