#include "rewrite/line_transform.h"

#include "platform/line_splitter.h"

namespace pathwrangle {

LineTransformer::LineTransformer(const Offsets& offsets, const ScaleFactors& factors,
                                 bool keepComments, GCodeArray* record)
    : edits_(offsets, factors), keepComments_(keepComments), record_(record) {}

template <bool kWatched>
void LineTransformer::applyEdits(const WordEdits::Table& table) {
  const auto words = static_cast<std::int32_t>(record_->count());
  for (std::int32_t j = 0; j < words; ++j) {
    GCode& word = record_->pairAt(j);
    const std::string& letter = word.letter();
    if (letter.size() != 1) continue;
    const auto byte = static_cast<unsigned char>(letter[0]);
    if (kWatched) values_.add(word);
    // Each word is moved and scaled on its own, once, so a letter that stands twice on a line
    // is not shifted twice.
    const WordEdits::LetterEdit& edit = table.edits[byte];
    const float value = table.moved(byte, word.value());
    stats_.negativeDirectionalValues += edit.warns && value < 0.0f;
    word.setValue(value * edit.factor);
  }
}

void LineTransformer::flushIfFull(std::string* out) {
  if (flush_ && out->size() >= flushThreshold_) {
    flush_(*out);
    out->clear();
  }
}

void LineTransformer::appendUnchanged(std::string_view piece, std::string* out) {
  if (flush_ && piece.size() >= flushThreshold_) {
    flush_(*out);
    out->clear();
    flush_(piece);
  } else {
    out->append(piece);
  }
  out->push_back('\n');
  flushIfFull(out);
}

void LineTransformer::transformLine(std::string_view piece, bool finalPiece, std::string* out) {
  ++lines_;
  if (finalPiece && (piece.empty() || piece == messages::kClosingLine)) return;
  CodeLine line = reader_.readAndEnter(piece, record_);
  switch (line.kind) {
    case LineKind::kEmpty:
    case LineKind::kComment:
      if (!keepComments_) return;
      [[fallthrough]];
    case LineKind::kDelimiter:
    case LineKind::kVerbatim:
      if (line.parameters) {
        ++stats_.unchangedParameterLines;
        if (watch_ != nullptr) watch_->unevaluated();
      }
      appendUnchanged(piece, out);
      return;
    case LineKind::kWords: {
      // The modes of the whole line, all of its batches read, decide what its words mean.
      const LineRole& role = reader_.role();
      if (refuseArcsOutsideXy_ && role.arcOutsideXy(reader_.facts())) {
        if (refusedLine_ == 0) refusedLine_ = lines_;
        return;
      }
      const WordEdits::Table& table = edits_.tableFor(role);
      if (line.blockDelete) out->push_back('/');
      if (watch_ != nullptr) values_.clear();
      do {
        if (watch_ != nullptr) {
          applyEdits<true>(table);
        } else {
          applyEdits<false>(table);
        }
        record_->appendWords(out);
        flushIfFull(out);
      } while (CodeLineReader::readMoreWords(&line, record_));
      out->push_back('\n');
      if (watch_ != nullptr) watch_->line(role, reader_.facts(), values_);
      return;
    }
  }
}

TransformStats transformLines(std::string_view text, const Offsets& offsets,
                              const ScaleFactors& factors, bool keepComments, GCodeArray* record,
                              std::string* out) {
  LineTransformer transformer(offsets, factors, keepComments, record);
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) transformer.transformLine(piece, lines.atFinalPiece(), out);
  transformer.finish(out);
  return transformer.stats();
}

}  // namespace pathwrangle
