#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
/// Pieces of the file are parsed on up to `threads` - 1 threads of their own (at most 8),
/// and simulated in order beside the caller's. The file is read as the rewriting reads it: with `keepBytes` (-k) byte for byte,
/// whatever its encoding, else as UTF-8 text. Nothing when the file cannot be read or is not
/// valid UTF-8: the rewriting that follows reads it again and says why. `pieceBytes` is the
/// size of the pieces, about: large enough that a thread's start and the hand-over are nothing
/// beside the parsing, small enough that the records of the pieces parsed ahead stay a small
/// share of the file.
std::optional<ResultBoxes> measureResult(const std::string& path, const Offsets& offsets,
                                         const ScaleFactors& factors, bool keepBytes,
                                         unsigned threads,
                                         std::uint64_t pieceBytes = std::uint64_t{1} << 20);

/// Checks the file at `path` rewritten with `offsets` and `factors` against the box of
/// --within, read as measureResult reads it: where it first leaves the box (see
/// WithinCheck::leaving), "" when it fits, and nothing when the file cannot be read.
std::optional<std::string> checkResult(const std::string& path, const Offsets& offsets,
                                       const ScaleFactors& factors, const WithinBox& box,
                                       bool keepBytes, unsigned threads,
                                       std::uint64_t pieceBytes = std::uint64_t{1} << 20);

}  // namespace pathwrangle
