#pragma once

#include <string_view>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/modal_state.h"
#include "model/motion.h"
#include "report/line_records.h"
#include "rewrite/in_place_line.h"
#include "rewrite/offsets.h"
#include "rewrite/scale_factors.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

/// Reads a program's lines as the measure of its rewriting reads them (see measureResult):
/// each line of words in the modes the lines before it left, with its values edited as the
/// rewriting edits its words, into a record (see LineRecordWriter) for the simulation. For
/// factors that neither turn nor mirror the plane, whose edits follow no position.
class EditedLines {
 public:
  EditedLines(const Offsets& offsets, const ScaleFactors& factors) : edits_(offsets, factors) {}

  /// Takes one piece of text between line breaks; its record, if any, goes to `sink`. True
  /// when it had one: a line of words.
  bool addLine(std::string_view piece, RecordSink* sink);

  /// The modes the lines taken leave in force.
  const LineRole& modes() const { return state_.current(); }
  /// Goes on from `modes` (as modes() gave them after the lines before), for records read after
  /// those of the lines before.
  void resume(const LineRole& modes);

 private:
  CodeLineReader reader_;
  GCodeArray record_;
  PlacedWords placed_;  // of a line with parameters
  LineFacts facts_;
  WordValues values_;
  ModalState state_;
  WordEdits edits_;
  LineRecordWriter records_;
};

}  // namespace pathwrangle
