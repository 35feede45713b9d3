/*
 * Rewrites G-code one line at a time, moving and scaling its words and, under an active plane map,
 * turning or mirroring them. Both line entries count the line, let the reader enter its modes, and
 * then choose an edit table from the resulting role, so the modes must be entered before the table
 * is looked up. One entry rebuilds the line from the parsed record; the other changes numbers
 * where they stand in the text and keeps the line break it was given. Lines with parameters or
 * polar words take a detour through members that hold the placed words and the new text, and each
 * such line overwrites them. A line that cannot be rewritten is recorded as refused, with its
 * number and reason, and reading goes on.
 */
#include "rewrite/line_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/line_splitter.h"
#include "rewrite/expression_text.h"
#include "rewrite/literal_motion.h"
#include "rewrite/object_areas.h"
#include "rewrite/plane_areas.h"

namespace pathwrangle {

LineTransformer::LineTransformer(const Offsets& offsets, const ScaleFactors& factors,
                                 bool keepComments, GCodeArray* record)
    : edits_(offsets, factors), keepComments_(keepComments), record_(record) {
  // The presence of this object is what the rest of the class tests to learn whether a plane map
  // is in force; without one it stays null and words are edited letter by letter.
  if (edits_.planeMap().active) plane_ = std::make_unique<PlaneLines>(edits_.planeMap());
}

// An object definition is edited with the table of plain positions in the units now in force,
// whatever motion mode is active. The text is appended first and an overflow is reported
// afterwards, as a refusal.
void LineTransformer::appendObjectDefine(std::string_view piece, std::string* out) {
  bool beyond = false;
  if (plane_) {
    beyond = appendMappedObjectDefine(piece, positionsTable(), edits_.planeMap(), inch_, out);
  } else {
    appendMovedObjectDefine(piece, positionsTable(), inch_, out, &beyond);
  }
  if (beyond) refuse(Refusal::kNotFinite);
}

namespace {

// Counts infinities and NaN alike. Callers compare the count before and after a step: one before
// and one after is no overflow, one before and two after is.
std::size_t nonFiniteWords(const GCodeArray& record) {
  std::size_t count = 0;
  const auto words = static_cast<std::int32_t>(record.count());
  for (std::int32_t j = 0; j < words; ++j) count += !std::isfinite(record.pairAt(j).value());
  return count;
}

}  // namespace

bool LineTransformer::mapPlane(const LineRole& role, const CodeLine& line) {
  if (!line.unparsed.empty()) {
    refuse(Refusal::kLongLine);
    return false;
  }
  // A word the map takes beyond the range of a float is infinite now; one that was so as read
  // may stay.
  const std::size_t infinite = nonFiniteWords(*record_);
  // The print area goes past the follower, so the tracked tool position is left as it was.
  if (printArea_) {
    mapPrintAreaRecord(edits_.planeMap(), inch_, record_);
    if (nonFiniteWords(*record_) > infinite) overflowed_ = true;
    return true;
  }
  switch (plane_->mapRecord(role, reader_.facts(), record_)) {
    case PlaneFollower::Step::kMapped:
      if (nonFiniteWords(*record_) > infinite) overflowed_ = true;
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

// The flag is a template argument so that the loop without a watch carries no test for it. The
// watch collects each value before the word is overwritten, so it sees the line as read.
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
    // The sign is tested after the move and before the factor: 5 moved by -10 counts as negative,
    // and a factor of -1 that makes it positive again does not undo the count.
    stats_.negativeDirectionalValues += edit.warns && value < 0.0f;
    // The placing amount is -0 unless the job is placed, which leaves every product as it is.
    const float edited = value * edit.factor + edit.after;
    // A word that was infinite or NaN already stays as it was read.
    if (!std::isfinite(edited) && std::isfinite(word.value())) overflowed_ = true;
    word.setValue(edited);
  }
}

// Returns false when the line is refused for a Z factor below zero. `holdsE` is a callable because
// the two callers keep their words in different places; it runs only until the first extrusion is
// found, after which the search is skipped.
template <typename HoldsE>
bool LineTransformer::checkScaled(const LineRole& role, const LineFacts& facts,
                                  const WordEdits::Table& table, HoldsE holdsE) {
  // A Z word given by a parameter counts too: its sign is not known, its factor is.
  if (refuseNegativeZ_ && (facts.axes & 4u) != 0 && table.edits['Z'].factor < 0.0f) {
    refuse(Refusal::kNegativeZ);
    return false;
  }
  if (watchExtrusion_ && !stats_.sawExtrusion && role.words == LineWords::kPositions) {
    stats_.sawExtrusion = holdsE();
  }
  return true;
}

void LineTransformer::refuse(Refusal why) {
  // Zero means no refusal yet, which works because lines are counted from 1. A later refusal does
  // not replace the first one, so the line and the reason reported belong together.
  if (refusedLine_ != 0) return;
  refusedLine_ = lines_;
  refusal_ = why;
}

// Without a flush function the whole result stays in `*out`. With one, the text is handed over
// once it reaches the threshold, and the buffer is emptied for reuse.
void LineTransformer::flushIfFull(std::string* out) {
  if (flush_ && out->size() >= flushThreshold_) {
    flush_(*out);
    out->clear();
  }
}

void LineTransformer::appendUnchanged(std::string_view piece, std::string* out) {
  // A piece as long as the threshold is handed over directly instead of being copied. What `*out`
  // already holds must go first, or the lines would come out in the wrong order.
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
  // The same order holds here as for an unchanged line; the difference is that the line break is
  // the one given, not always a newline.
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

// Looks at the first word of the record, so it must be asked while the record still holds the
// first batch of the line.
bool LineTransformer::namesPrintArea() const {
  return record_->count() > 0 && record_->letterAt(0) == "M" && record_->ValueAt(0) == 555.0f;
}

void LineTransformer::noteCode(bool routine) {
  if (routine) {
    if (stats_.lastCodeInRoutine && !stats_.routineLines.empty()) {
      stats_.routineLines.back().second = lines_;
    } else {
      stats_.routineLines.emplace_back(lines_, lines_);
    }
    // Must be tested before sawCode is set below, or the first line of code could not be told from
    // later ones.
    if (!stats_.sawCode) stats_.firstCodeInRoutine = true;
  }
  stats_.sawCode = true;
  stats_.lastCodeInRoutine = routine;
}

// The caller has already written the text as it was; this brings the watch and the plane follower
// up to date. The record holds the first batch on entry, so its words are added before more are
// read.
void LineTransformer::appendRoutine(const LineRole& role, CodeLine* line) {
  if (watch_ != nullptr) {
    values_.clear();
    do {
      values_.add(*record_);
    } while (CodeLineReader::readMoreWords(line, record_));
  }
  // A turn follows the print's position; where a routine took the tool is the printer's.
  if (plane_ && (reader_.facts().axes & 3u) != 0) plane_->lose();
  if (watch_ != nullptr) watch_->line(role, reader_.facts(), values_);
}

const WordEdits::Table& LineTransformer::tableFor(const LineRole& role) {
  // A negative value means that the line names no units, and the earlier setting stays in force; 1
  // selects inches.
  if (reader_.facts().units >= 0) inch_ = reader_.facts().units == 1;
  // M555 tells the printer the area the print covers, in words of its own.
  printArea_ = namesPrintArea();
  if (printArea_) {
    return edits_.printAreaTable(role.inches);
  }
  return edits_.tableFor(role);
}

// Returns null when the line was refused; the caller must then return without writing it. Call it
// before more words are read, since it looks at the first batch in the record.
const WordEdits::Table* LineTransformer::wordsTable(const LineRole& role) {
  if (refuseArcsOutsideXy_ && role.arcOutsideXy(reader_.facts())) {
    refuse(Refusal::kArcOutsideXy);
    return nullptr;
  }
  if (role.nurbs && stats_.firstNurbsLine == 0) stats_.firstNurbsLine = lines_;
  noteCutting(reader_.facts());
  const WordEdits::Table& table = tableFor(role);
  const auto holdsE = [this] {
    const auto words = static_cast<std::int32_t>(record_->count());
    for (std::int32_t j = 0; j < words; ++j) {
      const std::string& letter = record_->letterAt(j);
      if (letter.size() == 1 && letter[0] == 'E') return true;
    }
    return false;
  };
  if ((refuseNegativeZ_ || watchExtrusion_) && !checkScaled(role, reader_.facts(), table, holdsE)) {
    return nullptr;
  }
  return &table;
}

// Builds a role of defaults with just the units filled in, so that the modes of the current line
// do not influence the table.
const WordEdits::Table& LineTransformer::positionsTable() {
  LineRole role;
  role.inches = inch_;
  return edits_.tableFor(role);
}

void LineTransformer::countUnchanged() {
  // The counter is compared before it is incremented, so the line number is stored just once, when
  // the count was still zero.
  if (stats_.unchangedParameterLines++ == 0) stats_.firstUnchangedParameterLine = lines_;
}

// True when a plane map is active and the line holds words it would have to change. Callers refuse
// such a line, since X and Y are mixed by a turn and a value known only to the controller cannot
// be mixed here.
bool LineTransformer::mapsParameters(std::string_view piece) {
  if (!plane_ || isControlLine(piece)) return false;
  return holdsPlaneWords(piece);
}

bool LineTransformer::holdsPlaneWords(std::string_view piece) {
  // A line that cannot be split into words counts as holding them, because nothing shows that it
  // does not. The call overwrites `placed_`, so a later step that needs the words of another text
  // must place them again.
  if (!placeWords(piece, true, &placed_)) return true;
  return std::any_of(placed_.words.begin(), placed_.words.end(), [](const PlacedWord& word) {
    return word.letter == 'X' || word.letter == 'Y' || word.letter == 'I' || word.letter == 'J';
  });
}

// Works out the role the line would have before the reader enters its modes, so the early returns
// leave the modes as they were. Text is appended only when the outcome is kMoved; on the other
// outcomes the caller decides whether to write the line as it stands.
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
  // With a checksum, one parametric word that the table changes is enough to leave the whole line
  // as written. If the table changes just literal words, the line is still moved.
  if (placed_.checksum != std::string_view::npos &&
      std::any_of(placed_.words.begin(), placed_.words.end(), [&](const PlacedWord& word) {
        return word.parametric && table.changes[word.letter];
      })) {
    return ParameterLine::kUnchanged;
  }
  const auto holdsE = [this] {
    return std::any_of(placed_.words.begin(), placed_.words.end(),
                       [](const PlacedWord& word) { return word.letter == 'E'; });
  };
  if ((refuseNegativeZ_ || watchExtrusion_) && !checkScaled(role, facts, table, holdsE)) {
    return ParameterLine::kRefused;
  }
  // The controller sets the modes the literal words name, as on any line.
  reader_.enter(facts);
  noteCutting(facts);
  if (plane_ && facts.compensation) {
    // The side of the compensation swaps under a mirror, the line's parameters or not.
    swapped_.assign(piece);
    // The offsets in `placed_` are used again below on the swapped text, so the swap has to keep
    // the length of the line. `piece` then views `swapped_`, which must stay untouched until the
    // line is written.
    plane_->swapSideWords(role, facts, placed_, &swapped_);
    piece = swapped_;
  }
  // The units must be settled before the words are written, because they decide how many decimals
  // a rewritten number gets.
  if (facts.units >= 0) inch_ = facts.units == 1;
  if (refuseArcsOutsideXy_ && role.arcOutsideXy(facts)) {
    refuse(Refusal::kArcOutsideXy);
    return ParameterLine::kRefused;
  }
  if (role.nurbs && stats_.firstNurbsLine == 0) stats_.firstNurbsLine = lines_;
  const WrappedResult result = appendWrapped(piece, placed_, table, inch_, &wrapScratch_, out);
  stats_.wrappedWords += result.wrappedWords;
  noteNegatives(result.inPlace.negativeDirectionalValues);
  // The text has been appended by now and the outcome is still kMoved; the refusal is what tells
  // that the result cannot be used.
  if (result.inPlace.beyondFloat) refuse(Refusal::kNotFinite);
  return ParameterLine::kMoved;
}

// Undoes the edit of the words to find where the tool stands in the coordinates of the input.
// Gives nothing without a follower, after a line of O-word flow, or when X and Y are not both
// known.
std::optional<std::array<double, 2>> LineTransformer::inputPosition(const LineRole& role) {
  if (follower() == nullptr || flow_) return std::nullopt;
  const PlaneFollower::Where where = follower()->where();
  if ((where.known & 3u) != 3u) return std::nullopt;
  LineRole positions;
  positions.inches = role.inches;
  const WordEdits::Table& table = edits_.tableFor(positions);
  const double unit = role.inches ? 25.4 : 1.0;
  std::array<double, 2> input{};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const auto letter = static_cast<unsigned char>("XY"[axis]);
    // The edit adds the amount, multiplies by the factor and adds the placing amount, so the
    // inverse runs backwards. In inches, a position of 50.8 mm is 2; with no placing amount, a
    // factor of 2 and an amount of 0.5, it gives 2 / 2 - 0.5 = 0.5.
    input[axis] =
        (where.position[axis] / unit - table.exactAfter[letter]) / table.exactFactor[letter] -
        table.exactAmount[letter];
  }
  return input;
}

// Runs after the polar line has been written. An end that could not be worked out makes the
// position unknown; otherwise the end is edited like any X and Y and stored in millimetres.
// Nothing happens when the line was turned into X and Y, since that line was followed in its own
// right.
void LineTransformer::followPolar() {
  if (!polarFollow_.pending) return;
  polarFollow_.pending = false;
  if (!polarFollow_.end) {
    follower()->lose();
    return;
  }
  LineRole positions;
  positions.inches = polarFollow_.role.inches;
  const WordEdits::Table& table = edits_.tableFor(positions);
  const double unit = positions.inches ? 25.4 : 1.0;
  PlaneFollower::Where where;
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const auto letter = static_cast<unsigned char>("XY"[axis]);
    where.position[axis] = table.editedExactly(letter, (*polarFollow_.end)[axis]) * unit;
  }
  where.known = 3;
  follower()->resume(where);
}

// Decides what becomes of a line with a distance ('@') or an angle ('^'). The line is kept, gets
// new polar values, is written anew with X and Y, or is refused. In the second and third case the
// new text is in `polarText_`, still in input terms for the X, Y and Z words, which are edited
// later.
LineTransformer::PolarLine LineTransformer::rewritePolar(std::string_view piece) {
  polarFollow_ = PolarFollow{follower() != nullptr, reader_.modes(), std::nullopt};
  if (!placeWords(piece, true, &placed_)) return PolarLine::kKept;
  const PlacedWord* distanceWord = nullptr;
  const PlacedWord* angleWord = nullptr;
  bool centre = false;
  // Stays 1 unless a literal L word is found. It matters below only for a canned cycle in G91, and
  // part of a repeat does not count, so L3.7 makes 3.
  double repeats = 1.0;
  parameterWords_.clear();
  for (const PlacedWord& word : placed_.words) {
    if (word.letter == '@' || word.letter == '^') {
      (word.letter == '@' ? distanceWord : angleWord) = &word;
      continue;
    }
    if (word.parametric && (word.letter == 'G' || word.letter == 'M' || word.letter == 'L')) {
      return PolarLine::kKept;
    }
    const char letter = static_cast<char>(word.letter);
    const double value = word.parametric ? 0.0 : valueOf(word.number);
    parameterWords_.addCodeFor(std::string_view(&letter, 1), static_cast<float>(value));
    centre = centre || word.letter == 'I' || word.letter == 'J';
    if (word.letter == 'L' && !word.parametric) repeats = value;
  }
  LineFacts facts;
  facts.add(parameterWords_);
  const LineRole role = reader_.roleIfEntered(facts);
  polarFollow_.role = role;
  // The position is still marked as pending with no end here, so followPolar will give the tracked
  // position up.
  if (role.words != LineWords::kPositions || (distanceWord == nullptr && angleWord == nullptr)) {
    return PolarLine::kKept;
  }
  if (refusePolarMoves_) {
    refuse(Refusal::kPolarPlaced);
    return PolarLine::kRefused;
  }
  LineRole positions;
  positions.inches = role.inches;
  const PlaneAffine affine =
      PlaneAffine::of(edits_.tableFor(positions), edits_.planeMap(), role.inches);
  if (affine.identity()) return PolarLine::kKept;
  const PolarMap polar = PolarMap::of(affine);
  const bool parametric = (distanceWord != nullptr && distanceWord->parametric) ||
                          (angleWord != nullptr && angleWord->parametric);
  // A missing word and a parametric one both give no value; `parametric` above keeps the two
  // apart.
  const auto literal = [](const PlacedWord* word) -> std::optional<double> {
    if (word == nullptr || word->parametric) return std::nullopt;
    return valueOf(word->number);
  };
  const std::optional<double> distance = literal(distanceWord);
  const std::optional<double> angle = literal(angleWord);
  const bool arc = role.motion == Motion::kArcCw || role.motion == Motion::kArcCcw;
  const bool incremental = role.incremental;
  // A canned cycle in G91 makes its increment once for each repeat.
  const double times =
      role.motion == Motion::kCanned && incremental && repeats > 1.0 ? std::floor(repeats) : 1.0;
  const std::optional<std::array<double, 2>> from = inputPosition(role);

  // An arc under a turn or mirror has its centre mapped and its direction swapped by the
  // words' own rewriting, which takes X and Y.
  if (polar.keepsPolar && !(plane_ && (arc || centre))) {
    polarText_.clear();
    // Marks how far the line has been copied, which is why the words are visited in text order.
    // With distances doubled and angles kept, "G1 @10 ^30" is copied up to the 10, gets 20, and
    // the rest, " ^30", follows at the end.
    std::size_t copied = 0;
    for (const PlacedWord* word : inTextOrder(distanceWord, angleWord)) {
      if (word == nullptr) continue;
      const double value = valueOf(word->number);
      const double changed =
          word->letter == '@' ? polar.distance(value) : polar.angle(value, incremental);
      if (word->parametric) {
        // The controller works the new value out, from the expression as written.
        const std::string_view text =
            piece.substr(word->number.start, word->number.end - word->number.start);
        polarText_.append(piece.substr(copied, word->number.start - copied));
        appendWrappedPolar(text, word->letter == '@', incremental, polar, &polarText_);
        if (!polar.keeps(word->letter == '@', incremental)) ++stats_.wrappedWords;
        copied = word->number.end;
        continue;
      }
      // An unchanged number is left to be copied with the text around it, so its digits stay as
      // they were written.
      if (changed == value) continue;
      polarText_.append(piece.substr(copied, word->number.start - copied));
      appendRewrittenNumber(changed, word->number, fewestDecimals(role.inches), &polarText_);
      copied = word->number.end;
    }
    polarText_.append(piece.substr(copied));
    // With a parameter the end stays unset, and followPolar then drops the position instead of
    // guessing it.
    if (follower() != nullptr && !parametric)
      polarFollow_.end = polarEnd(incremental, distance, angle, from, times);
    return PolarLine::kValues;
  }
  // From here on the polar words have to be replaced by X and Y, which takes real numbers and a
  // known end.
  if (parametric) {
    refuse(Refusal::kPolarParameters);
    return PolarLine::kRefused;
  }
  // An X and Y increment repeats the same step each time, while a polar increment that changes the
  // angle points each step elsewhere, so one pair cannot stand for several repeats.
  if (times > 1) {
    refuse(Refusal::kPolarRepeats);
    return PolarLine::kRefused;
  }
  const std::optional<std::array<double, 2>> end = polarEnd(incremental, distance, angle, from, 1);
  if (!end) {
    refuse(Refusal::kPolarPosition);
    return PolarLine::kRefused;
  }
  std::array<double, 2> written = *end;
  // In G91 the words give a difference: from (10, 0) to (10, 5) they are 0 and 5. Reading `from`
  // here relies on polarEnd giving no end for an incremental line whose start is unknown.
  if (incremental) {
    written[0] -= (*from)[0];
    written[1] -= (*from)[1];
  }
  // The line with X and Y is run through the rewriting again and updates the follower there, so
  // followPolar must not do it a second time.
  polarFollow_.pending = false;
  polarText_.clear();
  appendCartesian(piece, inTextOrder(distanceWord, angleWord), written, role.inches, &polarText_);
  return PolarLine::kCartesian;
}

// Returns true when the caller should go on with `*piece`, and false when the line is finished,
// either refused or already written through `again`.
template <typename Again>
bool LineTransformer::takePolar(std::string_view* piece, Again again) {
  switch (rewritePolar(*piece)) {
    case PolarLine::kRefused:
      return false;
    case PolarLine::kCartesian: {
      // The same line with X and Y, moved as any other: it counts once.
      const std::string cartesian = polarText_;
      // `again` enters the line function from the top, where the counter is raised, so one is
      // taken off first. It gets a copy of the text, since `polarText_` is scratch space for that
      // pass too.
      --lines_;
      again(cartesian);
      return false;
    }
    // The caller now works on a view of `polarText_`, which must not be changed before the line is
    // written.
    case PolarLine::kValues:
      *piece = polarText_;
      return true;
    case PolarLine::kKept:
      return true;
  }
  return true;
}

LineTransformer::ParameterLine LineTransformer::moveAndShowParameterLine(std::string_view piece,
                                                                         bool polar,
                                                                         std::string* out) {
  if (positions_ && !isControlLine(piece) && holdsPlaneWords(piece)) positions_->lose();
  const ParameterLine outcome = moveParameterLine(piece, out);
  if (polar) {
    // The picture marks a polar line it cannot follow, moved or not.
    if (watch_ != nullptr) watch_->unevaluated();
    followPolar();
  } else {
    showParameterLine(outcome);
  }
  return outcome;
}

// Reads `placed_` and the reader's modes as moveParameterLine left them, so it has to run right
// after it.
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

// The entry that rewrites in place. A line is either written with the break given to it or refused
// and left out of the result.
void LineTransformer::keepLine(std::string_view piece, std::string_view lineBreak,
                               std::string* out) {
  ++lines_;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The mark is written out and taken off before the line is read. If the first line is polar and
  // comes back as X and Y, the new text no longer starts with the mark, so it is not written
  // twice.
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
      noteCode(edits_.keepsRoutine(reader_.modes()));
      // Once set, the flag stays set for the following lines: with O-words the order of the text
      // need not be the order of execution, so inputPosition stops trusting the tracked position.
      flow_ = flow_ || isOWordLine(piece);
      if (isExcludeObjectDefine(piece)) {
        appendObjectDefine(piece, out);
      } else if (line.parameters || line.polar) {
        const auto again = [&](std::string_view cartesian) { keepLine(cartesian, lineBreak, out); };
        if (line.polar && !takePolar(&piece, again)) return;
        if (edits_.keepsRoutine(reader_.modes())) {
          if (watch_ != nullptr) watch_->unevaluated();
          appendKept(piece, lineBreak, out);
          return;
        }
        if (mapsParameters(piece)) {
          if (watch_ != nullptr) watch_->unevaluated();
          refuse(Refusal::kMappedParameters);
          return;
        }
        const ParameterLine outcome = moveAndShowParameterLine(piece, line.polar, out);
        switch (outcome) {
          case ParameterLine::kMoved:
            break;
          case ParameterLine::kRefused:
            return;
          // A line left as written is counted so that it can be reported; a control line takes the
          // same way out without being counted.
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
          if (positions_) positions_->lose();
          countUnchanged();
        }
        appendKept(piece, lineBreak, out);
        return;
      }
      // Reached after a moved line or an object definition, both of which were appended without a
      // line break.
      out->append(lineBreak);
      flushIfFull(out);
      return;
    case LineKind::kWords: {
      const LineRole& role = reader_.role();
      // A print area is edited even inside a routine that is otherwise kept, so M555 is taken out
      // of the test.
      const bool routine = edits_.keepsRoutine(role) && !namesPrintArea();
      noteCode(routine);
      if (routine) {
        if (reader_.facts().units >= 0) inch_ = reader_.facts().units == 1;
        appendKept(piece, lineBreak, out);
        appendRoutine(role, &line);
        return;
      }
      const WordEdits::Table* found = wordsTable(role);
      if (found == nullptr) return;
      const WordEdits::Table& table = *found;
      if (watch_ != nullptr) {
        // Gathers the values of all batches as they were read. The table was chosen before this
        // loop, which replaces the contents of the record.
        values_.clear();
        do {
          values_.add(*record_);
        } while (CodeLineReader::readMoreWords(&line, record_));
      }
      InPlaceResult result;
      if (plane_ && printArea_) {
        result.beyondFloat = appendMappedPrintArea(piece, table, edits_.planeMap(), inch_, out);
      } else if (plane_) {
        const PlaneFollower::Step step =
            plane_->appendInPlace(piece, role, reader_.facts(), table, inch_, out, &result);
        // A failed step is refused before the line break is added, and the watch is not told of
        // the line.
        if (step != PlaneFollower::Step::kMapped) {
          refuse(step == PlaneFollower::Step::kArcOutsideXy ? Refusal::kTurnedArc
                                                            : Refusal::kUnknownPosition);
          return;
        }
      } else {
        result = appendInPlace(piece, table, inch_, out);
        if (positions_) positions_->follow(piece, role, reader_.facts(), table);
      }
      noteNegatives(result.negativeDirectionalValues);
      if (result.beyondFloat) refuse(Refusal::kNotFinite);
      out->append(lineBreak);
      flushIfFull(out);
      if (watch_ != nullptr) watch_->line(role, reader_.facts(), values_);
      return;
    }
  }
}

// The entry that rebuilds lines from the record: words are written back by the record, comment
// lines may be dropped and each written line ends in a newline.
void LineTransformer::transformLine(std::string_view piece, bool finalPiece, std::string* out) {
  ++lines_;
  // The last piece is counted even when it is empty or the closing line, but neither is copied to
  // the result.
  if (finalPiece && (piece.empty() || piece == messages::kClosingLine)) return;
  // Has to be read before the line is entered, because the line itself may begin or end a routine
  // and the comparison below looks for that change.
  const bool inRoutine = reader_.modes().routine;
  CodeLine line = reader_.readAndEnter(piece, record_);
  switch (line.kind) {
    case LineKind::kEmpty:
    case LineKind::kComment:
      // The marks that begin and end a routine stay, so that the result still tells where its
      // routines are.
      if (!keepComments_ && !(reader_.modes().routine != inRoutine && !edits_.movesRoutines())) {
        return;
      }
      [[fallthrough]];
    case LineKind::kDelimiter:
    case LineKind::kVerbatim:
      // Comments and delimiters share this branch but are not code, so they neither start nor
      // interrupt a range of routine lines.
      if (line.kind == LineKind::kVerbatim) noteCode(edits_.keepsRoutine(reader_.modes()));
      flow_ = flow_ || isOWordLine(piece);
      if (isExcludeObjectDefine(piece)) {
        appendObjectDefine(piece, out);
        out->push_back('\n');
        flushIfFull(out);
        return;
      }
      if (line.parameters || line.polar) {
        const auto again = [&](std::string_view cartesian) {
          transformLine(cartesian, finalPiece, out);
        };
        if (line.polar && !takePolar(&piece, again)) return;
        if (edits_.keepsRoutine(reader_.modes())) {
          if (watch_ != nullptr) watch_->unevaluated();
          appendUnchanged(piece, out);
          return;
        }
        if (mapsParameters(piece)) {
          if (watch_ != nullptr) watch_->unevaluated();
          refuse(Refusal::kMappedParameters);
          return;
        }
        const ParameterLine outcome = moveAndShowParameterLine(piece, line.polar, out);
        switch (outcome) {
          case ParameterLine::kMoved:
            out->push_back('\n');
            flushIfFull(out);
            return;
          case ParameterLine::kRefused:
            return;
          // Leaves the switch and falls to the common end, where the line is written as it was; a
          // control line does the same.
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
        if (positions_) positions_->lose();
        countUnchanged();
      }
      appendUnchanged(piece, out);
      return;
    case LineKind::kWords: {
      // The modes of the whole line, all of its batches read, decide what its words mean.
      const LineRole& role = reader_.role();
      const bool routine = edits_.keepsRoutine(role) && !namesPrintArea();
      noteCode(routine);
      if (routine) {
        if (reader_.facts().units >= 0) inch_ = reader_.facts().units == 1;
        appendUnchanged(piece, out);
        appendRoutine(role, &line);
        return;
      }
      const WordEdits::Table* found = wordsTable(role);
      if (found == nullptr) return;
      const WordEdits::Table& table = *found;
      // The slash is not among the words of the record, so it is put back by hand before the first
      // of them.
      if (line.blockDelete) out->push_back('/');
      if (watch_ != nullptr) values_.clear();
      const std::uint64_t negativesBefore = stats_.negativeDirectionalValues;
      // Each batch is edited, mapped, followed and written before the next one is read, because
      // reading replaces the record.
      do {
        if (watch_ != nullptr) {
          applyEdits<true>(table);
        } else {
          applyEdits<false>(table);
        }
        if (plane_ && !mapPlane(role, line)) return;
        if (positions_) positions_->followRecord(role, reader_.facts(), *record_);
        record_->appendWords(out);
        flushIfFull(out);
      } while (CodeLineReader::readMoreWords(&line, record_));
      // applyEdits counts word by word, without a branch.
      if (stats_.negativeDirectionalValues != negativesBefore &&
          stats_.firstNegativeDirectionalLine == 0) {
        stats_.firstNegativeDirectionalLine = lines_;
      }
      out->push_back('\n');
      if (overflowed_) {
        // Cleared here so that the next line starts without the overflow of this one. The test
        // waits until all batches are through, since any of them may have set the flag.
        overflowed_ = false;
        refuse(Refusal::kNotFinite);
      }
      if (watch_ != nullptr) watch_->line(role, reader_.facts(), values_);
      return;
    }
  }
}

// Collects what a transformer needs to go on where this one stopped: the modes, the units, the
// tracked position and whether O-word flow was seen. Statistics are not part of it.
LineTransformer::Carried LineTransformer::carried() const {
  Carried carried;
  carried.modes = reader_.modes();
  carried.inch = inch_;
  if (follower() != nullptr) carried.where = follower()->where();
  carried.flow = flow_;
  return carried;
}

void LineTransformer::resume(const Carried& carried) {
  reader_.resume(carried.modes);
  inch_ = carried.inch;
  if (follower() != nullptr) follower()->resume(carried.where);
  flow_ = carried.flow;
  // A resumed transformer starts in the middle of a text, so its first line is not searched for a
  // byte order mark.
  fileStart_ = false;
}

// Joins the routine ranges of a following part, whose lines are numbered from 1, by adding
// `linesBefore`. With 100 lines before, a last range of 90 to 100 and later ranges 1 to 5 and 20
// to 30 become 90 to 105 and 120 to 130, provided the code on both sides of the seam is in a
// routine.
void TransformStats::addRoutines(const TransformStats& later, std::uint64_t linesBefore) {
  auto from = later.routineLines.begin();
  if (lastCodeInRoutine && later.firstCodeInRoutine && !routineLines.empty() &&
      from != later.routineLines.end()) {
    routineLines.back().second = linesBefore + from->second;
    ++from;
  }
  for (; from != later.routineLines.end(); ++from) {
    routineLines.emplace_back(linesBefore + from->first, linesBefore + from->second);
  }
  // A part without code leaves the flags alone, so a stretch of comments between two parts does
  // not break a routine that runs across it.
  if (later.sawCode) {
    if (!sawCode) firstCodeInRoutine = later.firstCodeInRoutine;
    lastCodeInRoutine = later.lastCodeInRoutine;
    sawCode = true;
  }
}

TransformStats transformLines(std::string_view text, const Offsets& offsets,
                              const ScaleFactors& factors, bool keepComments, GCodeArray* record,
                              std::string* out) {
  LineTransformer transformer(offsets, factors, keepComments, record);
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) transformer.transformLine(piece, lines.atFinalPiece(), out);
  // Must come after the last line and before the statistics are taken.
  transformer.finish(out);
  return transformer.stats();
}

}  // namespace pathwrangle
