#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/line_reader.h"
#include "platform/ordered_blocks.h"
#include "report/box.h"
#include "report/move_tally.h"
#include "rewrite/offsets.h"
#include "rewrite/placement.h"
#include "rewrite/scale_factors.h"

namespace pathwrangle {

/// The boxes of a file as the JSON report would show them once rewritten with some offsets
/// and factors, and which of them is its work box.
struct ResultBoxes {
  MoveTally::Boxes boxes;
  bool sawE = false;  ///< a printer's file: its work box is that of its extruding moves
  /// True when every line that named units named G20: places without a unit are in inches.
  bool inches = false;

  /// The box of the cutting moves (G1-G3 and canned cycles), for a printer's file of its
  /// extruding moves, and of all moves where there are none.
  const Box& workBox() const;
};

/// Measures the regular file at `path` rewritten with `offsets` and `factors`, without
/// rendering it: its lines' words are edited as the rewriting would edit them and simulated.
/// Blocks of the file, cut as `cut` says, are parsed on `threads` - 1 threads, and their lines
/// simulated in order on one more; with one thread, all of it is done on the caller's. The
/// file is read as the rewriting reads it: with `keepBytes` (-k) byte for byte, whatever its
/// encoding, else as UTF-8 text. Nothing when the file cannot be read or is not valid UTF-8:
/// the rewriting that follows reads it again and says why.
std::optional<ResultBoxes> measureResult(const std::string& path, const Offsets& offsets,
                                         const ScaleFactors& factors, bool keepBytes,
                                         unsigned threads, const BlockCut& cut = BlockCut{});

/// Checks the file at `path` rewritten with `offsets` and `factors` against the box of
/// --within, read as measureResult reads it but checked on the caller's thread: where it first
/// leaves the box (see WithinCheck::leaving), "" when it fits, and nothing when the file cannot
/// be read.
std::optional<std::string> checkResult(const std::string& path, const Offsets& offsets,
                                       const ScaleFactors& factors, const WithinBox& box,
                                       bool keepBytes, unsigned threads,
                                       const BlockCut& cut = BlockCut{});

/// measureResult and checkResult of `input`, a file open and not read yet, read to its end.
std::optional<ResultBoxes> measureResult(LineReader* input, const Offsets& offsets,
                                         const ScaleFactors& factors, bool keepBytes,
                                         unsigned threads, const BlockCut& cut = BlockCut{});
std::optional<std::string> checkResult(LineReader* input, const Offsets& offsets,
                                       const ScaleFactors& factors, const WithinBox& box,
                                       bool keepBytes, unsigned threads,
                                       const BlockCut& cut = BlockCut{});

}  // namespace pathwrangle
