#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/GCodeArray.h"
#include "tool/code_line.h"
#include "tool/offsets.h"

namespace pathwrangle {

/// The closing line of every rewritten file: a move back to the origin, with no line break.
inline constexpr std::string_view kClosingLine = "G1 X0 Y0";

/// What a transformation met that the run reports once it is done.
struct TransformStats {
  /// Negative X, Y and Z values that were scaled: one warning line each.
  std::uint64_t negativeDirectionalValues = 0;
  /// Lines with parameters or expressions that were left unchanged.
  std::uint64_t unchangedParameterLines = 0;
};

/// Rewrites lines one at a time: code lines are parsed, every word is translated by the
/// offsets of its letter (in list order) and then scaled by the factor, and rendered again;
/// comment and empty lines are kept with `keepComments` and dropped without; '%' lines and
/// code that must not be rewritten are kept as they are.
///
/// Every piece between line breaks is transformed; the final piece (the text after the last
/// break) only when it is neither empty nor the closing line of an earlier run, which this run
/// replaces by its own.
class LineTransformer {
 public:
  /// `record` is the line record, reused for every code line; it must outlive the transformer.
  LineTransformer(const Offsets& offsets, float factor, bool keepComments, GCodeArray* record);

  /// Appends the rewritten `piece`, if anything, to `*out`. `finalPiece` tells whether it is
  /// the text after the last line break.
  void transformLine(std::string_view piece, bool finalPiece, std::string* out);

  /// Has `flush` called with the output text whenever it has grown to `threshold` bytes,
  /// after a line or within a long one, and empties the output then. A line kept as it is and
  /// longer than `threshold` goes to `flush` directly rather than through the output.
  void setFlush(std::size_t threshold, std::function<void(std::string_view text)> flush) {
    flushThreshold_ = threshold;
    flush_ = std::move(flush);
  }

  /// Appends the closing line to `*out`.
  void finish(std::string* out) const { out->append(kClosingLine); }

  const TransformStats& stats() const { return stats_; }

 private:
  void applyOffsetsAndFactor();
  void appendUnchanged(std::string_view piece, std::string* out);
  void flushIfFull(std::string* out);

  // What happens to a word, by the byte of its one-character letter; words with longer
  // letters are never moved or scaled. The offsets of each letter are added in list order.
  // With one offset it is added directly, and with none -0.0f is, which leaves every value as
  // it is, -0 included; the factor is 1 for letters that are not scaled.
  std::array<std::vector<float>, 256> amountsByLetter_;
  std::array<float, 256> singleAmount_;
  std::array<bool, 256> severalAmounts_;
  std::array<float, 256> factorByLetter_;
  std::array<bool, 256> directional_;
  bool moving_;
  bool scaling_;
  bool keepComments_;
  GCodeArray* record_;
  CodeLineReader reader_;
  TransformStats stats_;
  std::size_t flushThreshold_ = 0;
  std::function<void(std::string_view text)> flush_;
};

/// Rewrites the whole `text` into `*out` with a LineTransformer and appends the closing line.
TransformStats transformLines(std::string_view text, const Offsets& offsets, float factor,
                              bool keepComments, GCodeArray* record, std::string* out);

}  // namespace pathwrangle
