/*
 * Gathers a line's facts and values over as many rounds of reading as its words need, and only
 * then settles its modes, edits the values and writes a single record.
 */
#include "report/edited_lines.h"

#include "rewrite/literal_motion.h"

namespace pathwrangle {

bool EditedLines::addLine(std::string_view piece, RecordSink* sink) {
  CodeLine line = withLiteralMotion(reader_.read(piece, &record_), piece, &placed_, &record_);
  if (line.mark >= 0) {
    LineFacts mark;
    mark.mark = line.mark;
    state_.enter(mark);
    return false;
  }
  if (line.kind != LineKind::kWords || record_.count() == 0) return false;
  facts_ = LineFacts{};
  values_.clear();
  do {
    facts_.add(record_);
    values_.add(record_);
  } while (CodeLineReader::readMoreWords(&line, &record_));
  // The modes follow from the words as read, before apply() edits the values.
  LineRole role = state_.enter(facts_);
  edits_.apply(&role, facts_, &values_);
  sink->advance(records_.write(sink->claim(LineRecordWriter::kLongest), role, facts_, values_));
  return true;
}

void EditedLines::resume(const LineRole& modes) {
  state_.resume(modes);
  records_.restart();
}

}  // namespace pathwrangle
