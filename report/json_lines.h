#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/motion.h"
#include "report/line_records.h"
#include "rewrite/in_place_line.h"

namespace pathwrangle {

/// What the lines of a report were, besides their moves.
struct LineCounts {
  std::uint64_t lines = 0;            ///< every piece but an empty final one
  std::uint64_t machineLines = 0;     ///< G53 lines
  std::uint64_t homeLines = 0;        ///< G28 and G30 lines
  std::uint64_t expressionLines = 0;  ///< lines with parameters or expressions

  void add(const LineCounts& other) {
    lines += other.lines;
    machineLines += other.machineLines;
    homeLines += other.homeLines;
    expressionLines += other.expressionLines;
  }
};

/// Reads lines for the JSON report, following the machine's modes, into a record of each line
/// of words (see LineRecordWriter) for the simulation. The closing line of a file this tool
/// wrote is held back, and recorded only when another line with words follows it.
class JsonLines {
 public:
  /// From now on, a line with parameters or expressions gets a record too.
  void recordUnevaluated() { unevaluated_ = true; }

  /// Takes one piece of text between line breaks; `finalPiece` tells whether it is the text
  /// after the last break. Its record, if any, goes to `sink`.
  void addLine(std::string_view piece, bool finalPiece, RecordSink* sink);

  /// What the lines carry to the next: the modes, and a closing line held back.
  struct Carried {
    LineRole modes;
    bool closingPending = false;
    bool operator==(const Carried&) const = default;
  };
  Carried carried() const { return {reader_.modes(), closingPending_}; }
  /// Goes on from `carried` (as carried() gave it after the lines before), for records read
  /// after those of the lines before.
  void resume(const Carried& carried);

  const LineCounts& counts() const { return counts_; }

 private:
  // Reads `piece` into record_: a line of parameters whose move is known as the kWords line of
  // its literal words.
  CodeLine read(std::string_view piece);
  // Records a kept line that is Klipper's SET_VELOCITY_LIMIT: its limits count for the estimate.
  void recordVelocityLimit(std::string_view piece, RecordSink* sink);
  // Enters a kWords line just read, whose first batch is in record_, and records it.
  void run(CodeLine line, RecordSink* sink);

  ModalLineReader reader_;
  GCodeArray record_;
  PlacedWords placed_;  // of a line with parameters
  WordValues values_;
  LineRecordWriter records_;
  bool closingPending_ = false;
  bool unevaluated_ = false;
  LineCounts counts_;
};

}  // namespace pathwrangle
