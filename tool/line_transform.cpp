#include "tool/line_transform.h"

#include "platform/line_splitter.h"

namespace pathwrangle {

LineTransformer::LineTransformer(const Offsets& offsets, float factor, bool keepComments,
                                 GCodeArray* record)
    : hasOffsets_(!offsets.empty()),
      factor_(factor),
      scaling_(!(factor == 1.0f)),
      keepComments_(keepComments),
      record_(record) {
  for (const GCode& offset : offsets) {
    if (offset.isTranslatable()) {
      amountsByLetter_[static_cast<std::size_t>(offset.letter()[0] - 'A')].push_back(
          offset.value());
    }
  }
}

void LineTransformer::applyOffsetsAndFactor() {
  const auto words = static_cast<std::int32_t>(record_->count());
  for (std::int32_t j = 0; j < words; ++j) {
    GCode& word = record_->pairAt(j);
    // Each word is moved and scaled on its own, once, so a letter that stands twice on a line
    // is not shifted twice.
    if (hasOffsets_ && word.isTranslatable()) {
      for (const float amount : offsetsFor(word.letter())) word.translate(amount);
    }
    if (scaling_ && word.isScaleable() && word.scale(factor_)) {
      ++stats_.negativeDirectionalValues;
    }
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
  if (finalPiece && (piece.empty() || piece == kClosingLine)) return;
  CodeLine line = reader_.read(piece, record_);
  switch (line.kind) {
    case LineKind::kEmpty:
    case LineKind::kComment:
      if (!keepComments_) return;
      [[fallthrough]];
    case LineKind::kDelimiter:
    case LineKind::kVerbatim:
      if (line.parameters) ++stats_.unchangedParameterLines;
      appendUnchanged(piece, out);
      return;
    case LineKind::kWords:
      if (line.blockDelete) out->push_back('/');
      do {
        applyOffsetsAndFactor();
        record_->appendWords(out);
        flushIfFull(out);
      } while (CodeLineReader::readMoreWords(&line, record_));
      out->push_back('\n');
      return;
  }
}

TransformStats transformLines(std::string_view text, const Offsets& offsets, float factor,
                              bool keepComments, GCodeArray* record, std::string* out) {
  LineTransformer transformer(offsets, factor, keepComments, record);
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) transformer.transformLine(piece, lines.atFinalPiece(), out);
  transformer.finish(out);
  return transformer.stats();
}

}  // namespace pathwrangle
