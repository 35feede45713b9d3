#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/block_pieces.h"
#include "platform/line_reader.h"
#include "platform/ordered_blocks.h"

namespace pathwrangle {

/// The text of an input's block as a pass reads it: checked as UTF-8 unless bytes are kept
/// (`keep`), with a byte-order mark at the input's start taken off, as LineReader does. Sets
/// `*invalid` to the offset in the block of a byte that is not UTF-8, or npos.
BlockText passText(std::string_view text, bool first, bool last, bool keep, std::size_t* invalid);

/// What a pass made of one block, and where its text stops being UTF-8 (npos when it does not).
template <typename Work>
struct PassBlock {
  Work work{};
  std::size_t invalid = std::string_view::npos;
};

/// Folds `pass` over the blocks of `input` (see runOrderedBlocks), bytes kept with `keep`, on
/// `threads` threads. Each block but the first two starts from a guess: what the first block
/// leaves, carried through the lines just before the block. The blocks are taken in order,
/// and a block whose guess proves wrong is run again from what the blocks before it leave, so
/// that the fold ends as one reading of the lines one after another would. On one thread
/// nothing is guessed: each block after the first is run from what the blocks before it leave.
///
/// A Pass provides:
/// - `Work`, what it makes of a block;
/// - `run(text, index, first, recent, &work)`, on a worker: runs the block from where `first`
///   (the first block's work; null for the first block itself) leaves, carried through
///   `recent` (the lines just before the block; null when nothing is guessed);
/// - `stopped()`, in order: true once it needs no more blocks (the rest are still read, so
///   that an input that cannot be read says so);
/// - `startsRight(work)`: the block ran from what the blocks taken so far leave;
/// - `redo(text, &work)`: runs the block (again) from there;
/// - `take(work, index, remade)`: adds the block, in order.
///
/// False, with `*readError` set, when the input cannot be read or is not UTF-8.
template <typename Pass>
bool runPass(LineReader* input, bool keep, unsigned threads, const BlockCut& cut, Pass& pass,
             std::string* readError) {
  using Block = InputBlock<PassBlock<typename Pass::Work>>;
  const bool oneThread = threads <= 1;
  const auto textOf = [keep](const Block& block, std::size_t* invalid) {
    return passText(block.text.view(), block.index == 0, block.last, keep, invalid);
  };
  const auto work = [&](Block& block, const Block* first) {
    const BlockText text = textOf(block, &block.result.invalid);
    if (block.result.invalid != std::string_view::npos) return;
    // A first block that cannot be read leaves nothing to start from, nor ever lets a block
    // after it be taken.
    if (first != nullptr && first->result.invalid != std::string_view::npos) return;
    if (oneThread && block.index > 0) return;  // run in order as it is taken
    pass.run(text, block.index, first != nullptr ? &first->result.work : nullptr,
             block.index > 1 ? &block.recent : nullptr, &block.result.work);
  };
  const auto take = [&](Block& block) {
    if (block.result.invalid != std::string_view::npos) {
      *readError = input->invalidUtf8Error(block.offset + block.result.invalid);
      return false;
    }
    if (pass.stopped()) return true;
    bool remade = false;
    if (block.index > 0 && (oneThread || !pass.startsRight(block.result.work))) {
      std::size_t invalid = 0;
      pass.redo(textOf(block, &invalid), &block.result.work);
      remade = true;
    }
    pass.take(block.result.work, block.index, remade);
    return true;
  };
  if (!runOrderedBlocks<PassBlock<typename Pass::Work>>(input, cut, threads, work, take)) {
    *readError = input->error();
    return false;
  }
  return readError->empty();
}

/// Folds `pass` over the pieces of `input` one after another on the caller's thread, as
/// LineReader hands them out: the fold of a run on one thread, whose lines are rewritten or
/// measured as they are read (what they write goes out as it is made, up to the piece before
/// a refused line or a block of text that is not UTF-8), and of a pass that must follow every
/// line in order.
///
/// A Pass provides `line(piece, lineBreak, finalPiece)`, called with each piece, the line
/// break after it as read (empty after the final piece) and whether it is the final piece, and
/// `stopped()`: true once it needs no more pieces (the rest are still read, so that an input
/// that cannot be read says so).
///
/// False, with `*readError` set, when the input cannot be read or is not UTF-8.
template <typename Pass>
bool runInOrder(LineReader* input, Pass& pass, std::string* readError) {
  std::string_view piece;
  while (!pass.stopped() && input->next(&piece)) {
    pass.line(piece, input->lineBreak(), input->atFinalPiece());
  }
  while (input->next(&piece)) {
  }
  if (!input->failed()) return true;
  *readError = input->error();
  return false;
}

}  // namespace pathwrangle
