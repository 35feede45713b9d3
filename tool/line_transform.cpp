#include "tool/line_transform.h"

#include "platform/line_splitter.h"

namespace pathwrangle {

LineTransformer::LineTransformer(const Offsets& offsets, float factor, bool keepComments,
                                 GCodeArray* record)
    : moving_(!offsets.empty()),
      scaling_(!(factor == 1.0f)),
      keepComments_(keepComments),
      record_(record) {
  for (const GCode& offset : offsets) {
    if (offset.isTranslatable()) {
      amountsByLetter_[static_cast<unsigned char>(offset.letter()[0])].push_back(offset.value());
    }
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const std::vector<float>& amounts = amountsByLetter_[byte];
    singleAmount_[byte] = amounts.size() == 1 ? amounts[0] : -0.0f;
    severalAmounts_[byte] = amounts.size() > 1;
    // The word's own rules decide: the factor it applies, and whether it warns when negative.
    GCode probe(std::string(1, static_cast<char>(byte)), -1.0f);
    directional_[byte] = probe.isScaleable() && probe.scale(factor);
    factorByLetter_[byte] = probe.isScaleable() ? -probe.value() : 1.0f;
  }
}

void LineTransformer::applyOffsetsAndFactor() {
  const auto words = static_cast<std::int32_t>(record_->count());
  for (std::int32_t j = 0; j < words; ++j) {
    GCode& word = record_->pairAt(j);
    const std::string& letter = word.letter();
    if (letter.size() != 1) continue;
    const auto byte = static_cast<unsigned char>(letter[0]);
    // Each word is moved and scaled on its own, once, so a letter that stands twice on a line
    // is not shifted twice.
    float value = word.value();
    if (moving_) {
      if (severalAmounts_[byte]) {
        for (const float amount : amountsByLetter_[byte]) value += amount;
      } else {
        value += singleAmount_[byte];
      }
    }
    if (scaling_) {
      stats_.negativeDirectionalValues += directional_[byte] && value < 0.0f;
      value *= factorByLetter_[byte];
    }
    word.setValue(value);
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
