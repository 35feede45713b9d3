#include "report/json_lines.h"

#include "texts/messages.h"

namespace pathwrangle {

char* RecordChunks::claim(std::size_t most) {
  if (used_ == 0 || filled_[used_ - 1] + most > kChunk) {
    if (used_ == chunks_.size()) {
      chunks_.emplace_back();
      filled_.push_back(0);
    }
    // Room for the longest record past the chunk's size, so that a chunk is filled to it.
    chunks_[used_].resize(kChunk + most);
    filled_[used_] = 0;
    ++used_;
  }
  std::string& chunk = chunks_[used_ - 1];
  if (chunk.size() < filled_[used_ - 1] + most) chunk.resize(filled_[used_ - 1] + most);
  return chunk.data() + filled_[used_ - 1];
}

void RecordChunks::advance(const char* end) {
  filled_[used_ - 1] = static_cast<std::size_t>(end - chunks_[used_ - 1].data());
}

void RecordChunks::clear() { used_ = 0; }

std::vector<std::string_view> RecordChunks::chunks() const {
  std::vector<std::string_view> views;
  for (std::size_t i = 0; i < used_; ++i) views.emplace_back(chunks_[i].data(), filled_[i]);
  return views;
}

void JsonLines::resume(const Carried& carried) {
  reader_.resume(carried.modes);
  closingPending_ = carried.closingPending;
  records_.restart();
}

void JsonLines::addLine(std::string_view piece, bool finalPiece, RecordSink* sink) {
  if (!(finalPiece && piece.empty())) ++counts_.lines;
  const CodeLine line = reader_.read(piece, &record_);
  if (line.kind == LineKind::kVerbatim && line.parameters) {
    ++counts_.expressionLines;
    if (unevaluated_) {
      sink->advance(records_.writeUnevaluated(sink->claim(LineRecordWriter::kLongest)));
    }
  }
  if (line.kind != LineKind::kWords || record_.count() == 0) return;
  // The closing line waits: it counts only when another line with words follows it.
  if (closingPending_) {
    closingPending_ = false;
    const std::string held(piece);
    run(reader_.read(messages::kClosingLine, &record_), sink);
    run(reader_.read(held, &record_), sink);
    return;
  }
  if (piece == messages::kClosingLine) {
    closingPending_ = true;
    return;
  }
  run(line, sink);
}

void JsonLines::run(CodeLine line, RecordSink* sink) {
  const LineRole& role = reader_.enter(line, record_);
  const LineFacts& facts = reader_.facts();
  values_.clear();
  do {
    values_.add(record_);
  } while (CodeLineReader::readMoreWords(&line, &record_));
  if (role.words == LineWords::kMachine) ++counts_.machineLines;
  if (facts.homeLine) ++counts_.homeLines;
  sink->advance(records_.write(sink->claim(LineRecordWriter::kLongest), role, facts, values_));
}

}  // namespace pathwrangle
