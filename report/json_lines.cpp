/*
 * Turns lines of text into records for the simulation, written into room claimed from the sink.
 * Each piece is read into the shared record_ and sorted by kind: words go to run, a kept line
 * without parameters to recordVelocityLimit. Both enter the line in reader_ before writing, so
 * pieces must come in file order.
 */
#include "report/json_lines.h"

#include "model/extended_command.h"
#include "rewrite/literal_motion.h"
#include "texts/messages.h"

namespace pathwrangle {

void JsonLines::resume(const Carried& carried) {
  reader_.resume(carried.modes);
  closingPending_ = carried.closingPending;
  records_.restart();
}

void JsonLines::addLine(std::string_view piece, bool finalPiece, RecordSink* sink) {
  if (!(finalPiece && piece.empty())) ++counts_.lines;
  const CodeLine line = read(piece);
  // A line with parameters that read() could turn into literal words arrives as kWords, so it is
  // not counted here.
  if (line.kind == LineKind::kVerbatim && line.parameters) {
    ++counts_.expressionLines;
    if (unevaluated_) {
      sink->advance(records_.writeUnevaluated(sink->claim(LineRecordWriter::kLongest)));
    }
  }
  if (line.kind == LineKind::kVerbatim && !line.parameters) {
    recordVelocityLimit(piece, sink);
    return;
  }
  if (line.kind != LineKind::kWords || record_.count() == 0) return;
  // The closing line waits: it counts only when another line with words follows it.
  if (closingPending_) {
    // Reading the closing line overwrites record_, so the current piece is read again after it.
    // For G1 X1, the closing line, then G1 X2, the third call writes two records.
    closingPending_ = false;
    const std::string held(piece);
    run(reader_.read(messages::kClosingLine, &record_), sink);
    run(read(held), sink);
    return;
  }
  if (piece == messages::kClosingLine) {
    closingPending_ = true;
    return;
  }
  run(line, sink);
}

void JsonLines::recordVelocityLimit(std::string_view piece, RecordSink* sink) {
  if (!readVelocityLimit(piece, &values_)) return;
  LineFacts facts;
  facts.special = facts.velocityLimit = true;
  const LineRole& role = reader_.enter(facts);
  sink->advance(records_.write(sink->claim(LineRecordWriter::kLongest), role, facts, values_));
}

CodeLine JsonLines::read(std::string_view piece) {
  return withLiteralMotion(reader_.read(piece, &record_), piece, &placed_, &record_);
}

void JsonLines::run(CodeLine line, RecordSink* sink) {
  const LineRole& role = reader_.enter(line, record_);
  const LineFacts& facts = reader_.facts();
  values_.clear();
  // The first batch is already in record_, so it is added before more words are read.
  do {
    values_.add(record_);
  } while (CodeLineReader::readMoreWords(&line, &record_));
  if (role.words == LineWords::kMachine) ++counts_.machineLines;
  if (facts.homeLine) ++counts_.homeLines;
  sink->advance(records_.write(sink->claim(LineRecordWriter::kLongest), role, facts, values_));
}

}  // namespace pathwrangle
