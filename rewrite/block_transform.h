#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/GCodeArray.h"
#include "platform/block_pieces.h"
#include "rewrite/line_transform.h"

namespace pathwrangle {

/// Makes a transformer for `record` set up as the run asks; each one it makes is alike.
using TransformerMaker = std::function<std::unique_ptr<LineTransformer>(GCodeArray* record)>;

/// One block of a file (whole lines, see BlockPieces) rewritten on its own.
struct TransformedBlock {
  std::string output;
  LineTransformer::Carried start;  ///< what the block was rewritten from
  LineTransformer::Carried end;    ///< what its lines leave for the next block
  TransformStats stats;            ///< line numbers count from the block's first line, 1
  std::uint64_t lines = 0;         ///< the pieces the block holds
  std::uint64_t refusedLine = 0;   ///< from the block's first line; 0 when none was refused
  LineTransformer::Refusal refusal = LineTransformer::Refusal::kNone;
};

/// Rewrites `block` into `*result` with a transformer from `make` that, unless the block is
/// the first, goes on from `start`, as a transformer that had read the lines before would;
/// it stops after a refused line, as a run does. `watch`, if not null, is shown the lines.
void transformBlock(const TransformerMaker& make, const BlockText& block,
                    const LineTransformer::Carried& start, TransformedBlock* result,
                    LineWatch* watch = nullptr);

/// What a transformer from `make` carries after going on from `from` through the lines of
/// `recent` (the lines just before a block): a guess at what it carries where the block
/// starts, right whenever those lines set all that `from` and the lines between differ in.
/// `watch`, if not null, is shown those lines.
LineTransformer::Carried guessCarried(const TransformerMaker& make,
                                      const LineTransformer::Carried& from, std::string_view recent,
                                      bool plainBreaks, LineWatch* watch = nullptr);

}  // namespace pathwrangle
