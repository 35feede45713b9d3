/*
 * Appends one record to memory for each line shown, claiming room for the longest before writing.
 */
#include "report/line_record_watch.h"

namespace pathwrangle {

void LineRecordWatch::line(const LineRole& role, const LineFacts& facts, const WordValues& values) {
  records_.advance(writer_.write(records_.claim(LineRecordWriter::kLongest), role, facts, values));
}

void LineRecordWatch::unevaluated() {
  records_.advance(writer_.writeUnevaluated(records_.claim(LineRecordWriter::kLongest)));
}

void LineRecordWatch::clear() {
  records_.clear();
  // Otherwise the next record could omit modes or letters that only the emptied records held.
  writer_.restart();
}

}  // namespace pathwrangle
