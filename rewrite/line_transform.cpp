#include "rewrite/line_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/line_splitter.h"
#include "rewrite/literal_motion.h"
#include "rewrite/object_areas.h"
#include "rewrite/plane_areas.h"

namespace pathwrangle {

LineTransformer::LineTransformer(const Offsets& offsets, const ScaleFactors& factors,
                                 bool keepComments, GCodeArray* record)
    : edits_(offsets, factors), keepComments_(keepComments), record_(record) {
  if (edits_.planeMap().active) plane_ = std::make_unique<PlaneLines>(edits_.planeMap());
}

void LineTransformer::appendObjectDefine(std::string_view piece, std::string* out) {
  if (plane_) {
    appendMappedObjectDefine(piece, positionsTable(), edits_.planeMap(), inch_, out);
  } else {
    appendMovedObjectDefine(piece, positionsTable(), inch_, out);
  }
}

bool LineTransformer::mapPlane(const LineRole& role, const CodeLine& line) {
  if (!line.unparsed.empty()) {
    refuse(Refusal::kLongLine);
    return false;
  }
  if (printArea_) {
    mapPrintAreaRecord(edits_.planeMap(), inch_, record_);
    return true;
  }
  switch (plane_->mapRecord(role, reader_.facts(), record_)) {
    case PlaneFollower::Step::kMapped:
      return true;
    case PlaneFollower::Step::kUnknownPosition:
      refuse(Refusal::kUnknownPosition);
      return false;
    case PlaneFollower::Step::kArcOutsideXy:
      refuse(Refusal::kTurnedArc);
      return false;
  }
  return false;
}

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
    // The placing amount is -0 unless the job is placed, which leaves every product as it is.
    const float edited = value * edit.factor + edit.after;
    // A word that was infinite or NaN already stays as it was read.
    if (!std::isfinite(edited) && std::isfinite(word.value())) overflowed_ = true;
    word.setValue(edited);
  }
}

bool LineTransformer::checkScaled(const LineRole& role, const WordEdits::Table& table) {
  if (refuseNegativeZ_ && (reader_.facts().axes & 4u) != 0 && table.edits['Z'].factor < 0.0f) {
    refuse(Refusal::kNegativeZ);
    return false;
  }
  if (watchExtrusion_ && !stats_.sawExtrusion && role.words == LineWords::kPositions) {
    const auto words = static_cast<std::int32_t>(record_->count());
    for (std::int32_t j = 0; j < words && !stats_.sawExtrusion; ++j) {
      const std::string& letter = record_->letterAt(j);
      stats_.sawExtrusion = letter.size() == 1 && letter[0] == 'E';
    }
  }
  return true;
}

void LineTransformer::refuse(Refusal why) {
  if (refusedLine_ != 0) return;
  refusedLine_ = lines_;
  refusal_ = why;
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

void LineTransformer::appendKept(std::string_view piece, std::string_view lineBreak,
                                 std::string* out) {
  if (flush_ && piece.size() >= flushThreshold_) {
    flush_(*out);
    out->clear();
    flush_(piece);
  } else {
    out->append(piece);
  }
  out->append(lineBreak);
  flushIfFull(out);
}

const WordEdits::Table& LineTransformer::tableFor(const LineRole& role) {
  if (reader_.facts().units >= 0) inch_ = reader_.facts().units == 1;
  // M555 tells the printer the area the print covers, in words of its own.
  printArea_ = record_->count() > 0 && record_->letterAt(0) == "M" && record_->ValueAt(0) == 555.0f;
  if (printArea_) {
    return edits_.printAreaTable(role.inches);
  }
  return edits_.tableFor(role);
}

const WordEdits::Table* LineTransformer::wordsTable(const LineRole& role) {
  if (refuseArcsOutsideXy_ && role.arcOutsideXy(reader_.facts())) {
    refuse(Refusal::kArcOutsideXy);
    return nullptr;
  }
  if (role.nurbs && stats_.firstNurbsLine == 0) stats_.firstNurbsLine = lines_;
  const WordEdits::Table& table = tableFor(role);
  if ((refuseNegativeZ_ || watchExtrusion_) && !checkScaled(role, table)) return nullptr;
  return &table;
}

const WordEdits::Table& LineTransformer::positionsTable() {
  LineRole role;
  role.inches = inch_;
  return edits_.tableFor(role);
}

void LineTransformer::countUnchanged() {
  if (stats_.unchangedParameterLines++ == 0) stats_.firstUnchangedParameterLine = lines_;
}

bool LineTransformer::mapsParameters(std::string_view piece) {
  if (!plane_ || isControlLine(piece)) return false;
  if (!placeWords(piece, true, &placed_)) return true;
  return std::any_of(placed_.words.begin(), placed_.words.end(), [](const PlacedWord& word) {
    return word.letter == 'X' || word.letter == 'Y' || word.letter == 'I' || word.letter == 'J';
  });
}

LineTransformer::ParameterLine LineTransformer::moveParameterLine(std::string_view piece,
                                                                  std::string* out) {
  if (isControlLine(piece)) return ParameterLine::kControl;
  if (!placeWords(piece, true, &placed_)) return ParameterLine::kUnchanged;
  parameterWords_.clear();
  for (const PlacedWord& word : placed_.words) {
    // The modes of a G, M or L word given by a parameter are the controller's to know.
    if (word.parametric && (word.letter == 'G' || word.letter == 'M' || word.letter == 'L')) {
      return ParameterLine::kUnchanged;
    }
    const char letter = static_cast<char>(word.letter);
    // A parametric word names no mode; its value stands for it only to be counted as present.
    parameterWords_.addCodeFor(std::string_view(&letter, 1),
                               word.parametric ? 0.0f : static_cast<float>(valueOf(word.number)));
  }
  LineFacts facts;
  facts.add(parameterWords_);
  const LineRole role = reader_.roleIfEntered(facts);
  const WordEdits::Table& table = edits_.tableFor(role);
  if (placed_.checksum != std::string_view::npos &&
      std::any_of(placed_.words.begin(), placed_.words.end(), [&](const PlacedWord& word) {
        return word.parametric && table.changes[word.letter];
      })) {
    return ParameterLine::kUnchanged;
  }
  // The controller sets the modes the literal words name, as on any line.
  reader_.enter(facts);
  if (facts.units >= 0) inch_ = facts.units == 1;
  if (refuseArcsOutsideXy_ && role.arcOutsideXy(facts)) {
    refuse(Refusal::kArcOutsideXy);
    return ParameterLine::kRefused;
  }
  if (role.nurbs && stats_.firstNurbsLine == 0) stats_.firstNurbsLine = lines_;
  const WrappedResult result = appendWrapped(piece, placed_, table, inch_, &wrapScratch_, out);
  stats_.wrappedWords += result.wrappedWords;
  stats_.negativeDirectionalValues += result.inPlace.negativeDirectionalValues;
  if (result.inPlace.beyondFloat) refuse(Refusal::kNotFinite);
  return ParameterLine::kMoved;
}

void LineTransformer::showParameterLine(ParameterLine outcome) {
  if (watch_ == nullptr) return;
  // A line whose parameters leave its move known (a feed, a speed) is followed by its literal
  // words, in the modes they entered; the picture marks any other, moved around its
  // parameters or not.
  if (outcome == ParameterLine::kMoved && literalMotionWords(placed_, &literalWords_)) {
    values_.clear();
    values_.add(literalWords_);
    watch_->line(reader_.role(), reader_.facts(), values_);
    return;
  }
  watch_->unevaluated();
}

void LineTransformer::keepLine(std::string_view piece, std::string_view lineBreak,
                               std::string* out) {
  ++lines_;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (lines_ == 1 && fileStart_ && piece.starts_with(kByteOrderMark)) {
    out->append(kByteOrderMark);
    piece.remove_prefix(kByteOrderMark.size());
  }
  // The words' values come from their text; the record needs only those that name modes,
  // unless the watch is shown them.
  if (lines_ == 1 && watch_ == nullptr) reader_.readModesOnly();
  CodeLine line = reader_.readAndEnter(piece, record_);
  switch (line.kind) {
    case LineKind::kEmpty:
    case LineKind::kComment:
    case LineKind::kDelimiter:
      appendKept(piece, lineBreak, out);
      return;
    case LineKind::kVerbatim:
      if (isExcludeObjectDefine(piece)) {
        appendObjectDefine(piece, out);
      } else if (line.parameters) {
        if (mapsParameters(piece)) {
          if (watch_ != nullptr) watch_->unevaluated();
          refuse(Refusal::kMappedParameters);
          return;
        }
        const ParameterLine outcome = moveParameterLine(piece, out);
        showParameterLine(outcome);
        switch (outcome) {
          case ParameterLine::kMoved:
            break;
          case ParameterLine::kRefused:
            return;
          case ParameterLine::kUnchanged:
            countUnchanged();
            [[fallthrough]];
          case ParameterLine::kControl:
            appendKept(piece, lineBreak, out);
            return;
        }
      } else {
        if (hasBraceExpression(piece)) {
          // Words the tool cannot read at all: a turn or mirror cannot leave them where they are.
          if (plane_) {
            refuse(Refusal::kMappedParameters);
            return;
          }
          countUnchanged();
        }
        appendKept(piece, lineBreak, out);
        return;
      }
      out->append(lineBreak);
      flushIfFull(out);
      return;
    case LineKind::kWords: {
      const LineRole& role = reader_.role();
      const WordEdits::Table* found = wordsTable(role);
      if (found == nullptr) return;
      const WordEdits::Table& table = *found;
      if (watch_ != nullptr) {
        values_.clear();
        do {
          values_.add(*record_);
        } while (CodeLineReader::readMoreWords(&line, record_));
      }
      InPlaceResult result;
      if (plane_ && printArea_) {
        appendMappedPrintArea(piece, table, edits_.planeMap(), inch_, out);
      } else if (plane_) {
        const PlaneFollower::Step step =
            plane_->appendInPlace(piece, role, reader_.facts(), table, inch_, out, &result);
        if (step != PlaneFollower::Step::kMapped) {
          refuse(step == PlaneFollower::Step::kArcOutsideXy ? Refusal::kTurnedArc
                                                            : Refusal::kUnknownPosition);
          return;
        }
      } else {
        result = appendInPlace(piece, table, inch_, out);
      }
      stats_.negativeDirectionalValues += result.negativeDirectionalValues;
      if (result.beyondFloat) refuse(Refusal::kNotFinite);
      out->append(lineBreak);
      flushIfFull(out);
      if (watch_ != nullptr) watch_->line(role, reader_.facts(), values_);
      return;
    }
  }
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
      if (isExcludeObjectDefine(piece)) {
        appendObjectDefine(piece, out);
        out->push_back('\n');
        flushIfFull(out);
        return;
      }
      if (line.parameters) {
        if (mapsParameters(piece)) {
          if (watch_ != nullptr) watch_->unevaluated();
          refuse(Refusal::kMappedParameters);
          return;
        }
        const ParameterLine outcome = moveParameterLine(piece, out);
        showParameterLine(outcome);
        switch (outcome) {
          case ParameterLine::kMoved:
            out->push_back('\n');
            flushIfFull(out);
            return;
          case ParameterLine::kRefused:
            return;
          case ParameterLine::kUnchanged:
            countUnchanged();
            break;
          case ParameterLine::kControl:
            break;
        }
      } else if (line.kind == LineKind::kVerbatim && hasBraceExpression(piece)) {
        // Words the tool cannot read at all: a turn or mirror cannot leave them where they are.
        if (plane_) {
          refuse(Refusal::kMappedParameters);
          return;
        }
        countUnchanged();
      }
      appendUnchanged(piece, out);
      return;
    case LineKind::kWords: {
      // The modes of the whole line, all of its batches read, decide what its words mean.
      const LineRole& role = reader_.role();
      const WordEdits::Table* found = wordsTable(role);
      if (found == nullptr) return;
      const WordEdits::Table& table = *found;
      if (line.blockDelete) out->push_back('/');
      if (watch_ != nullptr) values_.clear();
      do {
        if (watch_ != nullptr) {
          applyEdits<true>(table);
        } else {
          applyEdits<false>(table);
        }
        if (plane_ && !mapPlane(role, line)) return;
        record_->appendWords(out);
        flushIfFull(out);
      } while (CodeLineReader::readMoreWords(&line, record_));
      out->push_back('\n');
      if (overflowed_) {
        overflowed_ = false;
        refuse(Refusal::kNotFinite);
      }
      if (watch_ != nullptr) watch_->line(role, reader_.facts(), values_);
      return;
    }
  }
}

LineTransformer::Carried LineTransformer::carried() const {
  Carried carried;
  carried.modes = reader_.modes();
  carried.inch = inch_;
  if (plane_) carried.where = plane_->where();
  return carried;
}

void LineTransformer::resume(const Carried& carried) {
  reader_.resume(carried.modes);
  inch_ = carried.inch;
  if (plane_) plane_->resume(carried.where);
  fileStart_ = false;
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
