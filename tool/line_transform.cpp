/*
 * Rewrites G-code one piece at a time: a piece is read into the shared record, its words are
 * shifted and then scaled in place, and the record is rendered to the output. What a letter means
 * depends on the line's modes, so the edits come from a table per role, built on first use. Pieces
 * must arrive in file order, since the reader carries modes forward, and finish comes last.
 */
#include "tool/line_transform.h"

#include "model/letters.h"
#include "platform/line_splitter.h"

namespace pathwrangle {

LineTransformer::LineTransformer(const Offsets& offsets, const ScaleFactors& factors,
                                 bool keepComments, GCodeArray* record)
    : factors_(factors), keepComments_(keepComments), record_(record) {
  for (const GCode& offset : offsets) {
    if (offset.isTranslatable()) {
      amountsByLetter_[static_cast<unsigned char>(offset.letter()[0])].push_back(offset.value());
    }
  }
}

const LineTransformer::EditTable& LineTransformer::tableFor(const LineRole& role) {
  const std::uint16_t key = role.key();
  // Consecutive lines with the same role skip the lookup. The cached pointer stays good because
  // each table is a separate allocation.
  if (key == lastKey_) return *lastTable_;
  std::unique_ptr<EditTable>& slot = tables_[key];
  lastKey_ = key;
  if (slot) {
    lastTable_ = slot.get();
    return *slot;
  }
  slot = std::make_unique<EditTable>();
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char letter = static_cast<char>(byte);
    const WordRule rule = wordRule(role, letter);
    std::vector<float>& amounts = slot->amounts[byte];
    // Offsets of the letter itself go first, then those of its axis; float sums can depend on the
    // order.
    if (rule.ownKey) amounts = amountsByLetter_[byte];
    if (rule.axis >= 0) {
      const std::vector<float>& axis =
          amountsByLetter_[static_cast<unsigned char>("XYZ"[rule.axis])];
      amounts.insert(amounts.end(), axis.begin(), axis.end());
    }
    LetterEdit& edit = slot->edits[byte];
    // Adding +0.0f would turn a -0 word into +0.
    edit.single = amounts.size() == 1 ? amounts[0] : -0.0f;
    edit.several = amounts.size() > 1;
    edit.factor = factors_.of(rule.scale);
    edit.warns = (letterTraits(letter) & letter_traits::kDirectional) != 0 &&
                 rule.scale != ScaleBy::kNone && !(edit.factor == 1.0f);
  }
  lastTable_ = slot.get();
  return *slot;
}

template <bool kWatched>
void LineTransformer::applyEdits(const EditTable& table) {
  const auto words = static_cast<std::int32_t>(record_->count());
  for (std::int32_t j = 0; j < words; ++j) {
    GCode& word = record_->pairAt(j);
    const std::string& letter = word.letter();
    // Words skipped here keep their value and are not shown to the watcher either.
    if (letter.size() != 1) continue;
    const auto byte = static_cast<unsigned char>(letter[0]);
    const LetterEdit& edit = table.edits[byte];
    // Each word is moved and scaled on its own, once, so a letter that stands twice on a line
    // is not shifted twice.
    float value = word.value();
    // Shifting comes before scaling: 10 with offsets 1 and 2 and factor 2 gives 26, not 23.
    if (edit.several) {
      for (const float amount : table.amounts[byte]) value += amount;
    } else {
      value += edit.single;
    }
    // The sign is tested after the shift: 5 moved by -10 counts as negative.
    stats_.negativeDirectionalValues += edit.warns && value < 0.0f;
    value *= edit.factor;
    // This must precede setValue, which overwrites the value that before_ records.
    if (kWatched && byte >= 'A' && byte <= 'Z') {
      before_.set(static_cast<char>(byte), word.value());
      after_.set(static_cast<char>(byte), value);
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
  // Pending output goes out first, so the long piece keeps its place in the file.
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
  // Dropped lines count too, so refusedLine_ is a line number of the input, starting at 1.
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
      if (line.parameters) ++stats_.unchangedParameterLines;
      appendUnchanged(piece, out);
      return;
    case LineKind::kWords: {
      // The modes of the whole line, all of its batches read, decide what its words mean.
      const LineRole& role = reader_.role();
      // Checked before anything is appended, so a refused line leaves no partial text; only the
      // first one's number is kept.
      if (refuseArcsOutsideXy_ && role.arcOutsideXy(reader_.facts())) {
        if (refusedLine_ == 0) refusedLine_ = lines_;
        return;
      }
      const EditTable& table = tableFor(role);
      if (line.blockDelete) out->push_back('/');
      // Cleared once per line, not per batch, so the watcher gets values from the whole line.
      if (watch_ != nullptr) {
        before_.clear();
        after_.clear();
      }
      // The first batch is already in the record, so it is edited and rendered before more words
      // are read over it.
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
      if (watch_ != nullptr) watch_->line(role, reader_.facts(), before_, after_);
      return;
    }
  }
}

TransformStats transformLines(std::string_view text, const Offsets& offsets,
                              const ScaleFactors& factors, bool keepComments, GCodeArray* record,
                              std::string* out) {
  // With no flush set, the whole result gathers in `*out`.
  LineTransformer transformer(offsets, factors, keepComments, record);
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) transformer.transformLine(piece, lines.atFinalPiece(), out);
  transformer.finish(out);
  return transformer.stats();
}

}  // namespace pathwrangle
