#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/GCodeArray.h"
#include "model/code_line.h"
#include "model/modal_state.h"
#include "model/motion.h"
#include "rewrite/expression_words.h"
#include "rewrite/in_place_line.h"
#include "rewrite/offsets.h"
#include "rewrite/plane_line.h"
#include "rewrite/polar_words.h"
#include "rewrite/scale_factors.h"
#include "rewrite/word_edits.h"
#include "texts/messages.h"

namespace pathwrangle {

/// What a transformation met that the run reports once it is done.
struct TransformStats {
  /// Negative X, Y and Z values that were scaled: one warning line each.
  std::uint64_t negativeDirectionalValues = 0;
  /// The number (from 1, counting every piece) of the first line with one of those, or 0.
  std::uint64_t firstNegativeDirectionalLine = 0;
  /// Lines with parameters or expressions that were left unchanged though they may hold words
  /// the run would move: text the tool cannot read as words (RepRapFirmware's {...}, Klipper's
  /// templates), or a G, M or L word given by a parameter, whose modes cannot be known.
  std::uint64_t unchangedParameterLines = 0;
  /// The number (from 1, counting every piece) of the first of those, or 0 when there was none.
  std::uint64_t firstUnchangedParameterLine = 0;
  /// Words whose value is a parameter or an expression, written with the run's edit around it
  /// for the controller to work out.
  std::uint64_t wrappedWords = 0;
  /// The number (from 1, counting every piece) of the first line of a NURBS block, which is
  /// left unchanged, or 0 when there was none.
  std::uint64_t firstNurbsLine = 0;
  /// With watchExtrusion, a line of moves held an E word.
  bool sawExtrusion = false;
  /// The printer's routines kept as written (see LineRole::routine): for each, the numbers
  /// (from 1, counting every piece) of its first and last line of code.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> routineLines;
  /// Whether a line of code was met, and whether the first and the last of them were part of
  /// a routine: what joins the ranges of one part of a file to those of the next.
  bool sawCode = false;
  bool firstCodeInRoutine = false;
  bool lastCodeInRoutine = false;

  /// Adds the routines of `later`, the stats of the lines after these whose numbers count
  /// from `linesBefore`: a routine that runs on from these to those is one.
  void addRoutines(const TransformStats& later, std::uint64_t linesBefore);
  /// With watchCutting, a line turned a spindle on (M3, M4) or named cutter compensation.
  bool sawCutting = false;
};

/// What a transformer shows of each code line it rewrites: enough to follow the paths of both
/// the input and the output.
class LineWatch {
 public:
  virtual ~LineWatch() = default;
  /// A line of words, with its modes and the values of its words before the edits (which
  /// WordEdits with the transformer's offsets and factors tells).
  virtual void line(const LineRole& role, const LineFacts& facts, const WordValues& values) = 0;
  /// A line kept as it is because it holds parameters or expressions.
  virtual void unevaluated() {}
};

/// Rewrites lines one at a time, following the machine's modes from line to line: code lines
/// are parsed, each word is translated by the offsets that its meaning on that line calls
/// for (in list order) and then scaled by its factor (see wordRule), and rendered again;
/// comment and empty lines are kept with `keepComments` and dropped without; '%' lines and
/// code that must not be rewritten are kept as they are.
///
/// Every piece between line breaks is transformed; the final piece (the text after the last
/// break) only when it is neither empty nor the closing line of an earlier run, which this run
/// replaces by its own.
class LineTransformer {
 public:
  /// `record` is the line record, reused for every code line; it must outlive the transformer.
  LineTransformer(const Offsets& offsets, const ScaleFactors& factors, bool keepComments,
                  GCodeArray* record);
  /// The same with every axis scaled by `factor` alike.
  LineTransformer(const Offsets& offsets, float factor, bool keepComments, GCodeArray* record)
      : LineTransformer(offsets, ScaleFactors::uniform(factor), keepComments, record) {}

  /// Appends the rewritten `piece`, if anything, to `*out`. `finalPiece` tells whether it is
  /// the text after the last line break.
  void transformLine(std::string_view piece, bool finalPiece, std::string* out);
  /// The same, with `lineBreak` the break that ended the piece as read (empty for the final
  /// piece), which a transformer that keeps bytes writes after it.
  void transformLine(std::string_view piece, std::string_view lineBreak, bool finalPiece,
                     std::string* out) {
    if (keepBytes_) {
      keepLine(piece, lineBreak, out);
    } else {
      transformLine(piece, finalPiece, out);
    }
  }

  /// From now on, keeps every byte the run does not move: each line is written as read, with
  /// its own line break, and on a line of words only the numbers that change are rewritten,
  /// where they stand (see appendInPlace); no closing line is added.
  ///
  /// With or without it, a line with parameters or expressions is written as read but for its
  /// words that move: literal numbers rewritten in place, parametric words wrapped in the edit
  /// for the controller to work out (see appendWrapped); it sets the modes its literal words
  /// name. Assignments and o-word lines stay as written, and so does a line whose text is not
  /// all words or whose G, M or L word is a parameter (counted in the stats). A subroutine's
  /// body is moved in the modes in force where it stands in the file.
  void keepBytes() { keepBytes_ = true; }

  /// Has `flush` called with the output text whenever it has grown to `threshold` bytes,
  /// after a line or within a long one, and empties the output then. A line kept as it is and
  /// longer than `threshold` goes to `flush` directly rather than through the output.
  void setFlush(std::size_t threshold, std::function<void(std::string_view text)> flush) {
    flushThreshold_ = threshold;
    flush_ = std::move(flush);
  }

  /// Why a line could not be rewritten.
  enum class Refusal {
    kNone,
    kArcOutsideXy,      ///< an arc outside the XY plane, with refuseArcsOutsideXy
    kNotFinite,         ///< a finite value that the offsets and factors make infinite or NaN
    kUnknownPosition,   ///< a turn needs the other of X and Y, and where it is is not known
    kTurnedArc,         ///< an arc in G18 or G19 under a turn
    kLongLine,          ///< a line of more words than a batch holds, under a turn or mirror
    kNegativeZ,         ///< a Z word that a negative factor would negate, with refuseNegativeZ
    kMappedParameters,  ///< parameters or expressions in X, Y, I or J under a turn or mirror
    kPolarPosition,     ///< polar words that count from a position not known, to be moved
    kPolarRepeats,      ///< a canned cycle's polar increments repeated about a moved origin
    kPolarParameters,   ///< polar words given by parameters or expressions, to be changed
    kPolarPlaced,       ///< polar words in a job placed by a work box that leaves them out
  };

  /// From now on, a line whose Z word the factors negate is refused: the rapids of a job
  /// scaled by a negative factor would drive into the stock.
  void refuseNegativeZ() { refuseNegativeZ_ = true; }
  /// From now on, stats() tells whether a line of moves held an E word.
  void watchExtrusion() { watchExtrusion_ = true; }
  /// From now on, stats() tells whether a line turned a spindle on or named cutter
  /// compensation: the cuts of a mirrored job change from climb to conventional and back.
  void watchCutting() { watchCutting_ = true; }

  /// Follows where the tool stands from the first line on even without a turn or mirror, so
  /// that a polar word that counts from there can be written as X and Y under a translation
  /// (see Refusal::kPolarPosition). Call before the first line.
  void followPositions() {
    if (!plane_) positions_ = std::make_unique<PlaneLines>(PlaneMap());
  }

  /// From now on, a line that moves by polar words is refused: the work box that places the
  /// job (--align, --center) is measured without them.
  void refusePolarMoves() { refusePolarMoves_ = true; }

  /// From now on, an arc outside the XY plane (see LineRole::arcOutsideXy) is not rewritten:
  /// transformLine leaves it out, and refusedLine() tells its line number from then on.
  void refuseArcsOutsideXy() { refuseArcsOutsideXy_ = true; }
  /// The number (from 1, counting every piece) of the first line refused, or 0 when none was.
  /// A line whose finite value becomes infinite or NaN (a float overflow) is always refused,
  /// no controller can run it; what was appended of it stays in the output.
  std::uint64_t refusedLine() const { return refusedLine_; }
  /// Why the line of refusedLine() was refused.
  Refusal refusal() const { return refusal_; }

  /// The number (from 1, counting every piece) of the line last transformed.
  std::uint64_t lineNumber() const { return lines_; }

  /// Has `watch` (which must outlive the transformer) shown every line of words rewritten.
  void setWatch(LineWatch* watch) { watch_ = watch; }

  /// Appends the closing line to `*out`, unless bytes are kept.
  void finish(std::string* out) const {
    if (!keepBytes_) out->append(messages::kClosingLine);
  }

  const TransformStats& stats() const { return stats_; }

  /// What a transformer carries from one line to the next: the modes, the units, and under a
  /// turn or mirror where the tool is. Two transformers alike that carry the same rewrite the
  /// lines after alike.
  struct Carried {
    LineRole modes;
    bool inch = false;
    PlaneFollower::Where where;
    bool flow = false;  ///< an o-word line came before: see isOWordLine
    bool operator==(const Carried&) const = default;
  };
  Carried carried() const;
  /// Goes on from `carried` (as carried() gave it elsewhere, after the lines before): the next
  /// line is not the file's first, and the line numbers of lineNumber(), refusedLine() and the
  /// stats count from it.
  void resume(const Carried& carried);

 private:
  // Edits the record's words; when `kWatched`, also takes their values before the edits into
  // values_, in the same pass.
  template <bool kWatched>
  void applyEdits(const WordEdits::Table& table);
  void appendUnchanged(std::string_view piece, std::string* out);
  void refuse(Refusal why);
  void appendKept(std::string_view piece, std::string_view lineBreak, std::string* out);
  void flushIfFull(std::string* out);
  // The table for the line of words in the record, of role `role`.
  const WordEdits::Table& tableFor(const LineRole& role);
  // The table of absolute work positions in the units in force, for the positions that
  // printer lines name in words of their own.
  const WordEdits::Table& positionsTable();
  // The edits of the line of words of `role` just read, in either rendering; nullptr when the
  // line is refused (an arc outside XY under -p, a Z a negative factor would negate).
  const WordEdits::Table* wordsTable(const LineRole& role);
  void keepLine(std::string_view piece, std::string_view lineBreak, std::string* out);
  // What became of a line of parameters or expressions.
  enum class ParameterLine {
    kMoved,      // written to the output, its moving words wrapped, its modes entered
    kControl,    // an assignment or an o-word line, to be kept as it is
    kUnchanged,  // to be kept as it is, and counted
    kRefused,    // refused (see refuse)
  };
  // Moves the words of the line of parameters or expressions `piece` into `*out`: its literal
  // numbers in place, and its parametric words that move wrapped in the edit for the controller
  // (see appendWrapped); the modes its literal words name are entered. Appends nothing unless
  // kMoved is returned.
  ParameterLine moveParameterLine(std::string_view piece, std::string* out);
  // True when, under a turn or mirror, the line of parameters `piece` has an X, Y, I or J word
  // (or cannot be read into words): words the map mixes, which the tool cannot follow.
  bool mapsParameters(std::string_view piece);
  // Shows the watch, if any, the line of parameters in hand, which moveParameterLine left
  // with `outcome`.
  void showParameterLine(ParameterLine outcome);
  // Moves the line of parameters in hand (see moveParameterLine), a line of polar words when
  // `polar`, and shows the watch what became of it.
  ParameterLine moveAndShowParameterLine(std::string_view piece, bool polar, std::string* out);
  // Counts the line in hand as a line of parameters left unchanged.
  void countUnchanged();
  // Takes the line in hand as a line of code, part of a routine kept as written or not.
  void noteCode(bool routine);
  // True when the line of words in the record tells the printer the area the print covers
  // (M555), which moves with the print wherever it stands.
  bool namesPrintArea() const;
  // Follows the line of words of role `role` just written as read, part of a routine: its values
  // shown to the watch, its position no longer known to a turn.
  void appendRoutine(const LineRole& role, CodeLine* line);
  // Counts `found` more negative values scaled on the line in hand.
  void noteNegatives(std::uint64_t found) {
    if (found != 0 && stats_.firstNegativeDirectionalLine == 0) {
      stats_.firstNegativeDirectionalLine = lines_;
    }
    stats_.negativeDirectionalValues += found;
  }
  // What becomes of a line of LinuxCNC's polar words.
  enum class PolarLine {
    kKept,       // its polar words stay as written: moved on as a line of parameters
    kValues,     // polarText_ holds it with its polar words changed, to be moved on likewise
    kCartesian,  // polarText_ holds it with X and Y in place of its polar words
    kRefused,    // refused (see refuse)
  };
  // Rewrites the polar words of `piece` as the run's map asks: the same words with new values
  // where the map keeps them polar, else the end point as X and Y in the same distance mode.
  PolarLine rewritePolar(std::string_view piece);
  // Rewrites the polar words of the line `*piece` (see rewritePolar). False when the line is
  // done with: refused, or rewritten with X and Y and handed to `again` as the same line; else
  // `*piece` is the text to move on as a line of parameters.
  template <typename Again>
  bool takePolar(std::string_view* piece, Again again);
  // Where the tool stands before the line in hand, in the input's coordinates and in the
  // units of `role`'s lines: known only under a turn or mirror, which follow it.
  std::optional<std::array<double, 2>> inputPosition(const LineRole& role);
  // After a line of polar words moved on as a line of parameters, has the plane follower take
  // up the end of its move, or lose the position where that cannot be known.
  void followPolar();

  // Turns and mirrors a line whose words are edited; false when the line was refused.
  bool mapPlane(const LineRole& role, const CodeLine& line);
  // Appends the EXCLUDE_OBJECT_DEFINE line `piece`, its points moved (and mapped).
  void appendObjectDefine(std::string_view piece, std::string* out);

  WordEdits edits_;
  std::unique_ptr<PlaneLines> plane_;      // with -r or -m
  std::unique_ptr<PlaneLines> positions_;  // without them, with followPositions
  // The lines that follow where the tool stands, if any: plane_ or positions_.
  PlaneLines* follower() const { return plane_ ? plane_.get() : positions_.get(); }
  // True when the line of parameters `piece` has an X, Y, I or J word or cannot be read into
  // words: the tool may stand anywhere after it.
  bool holdsPlaneWords(std::string_view piece);
  bool keepComments_;
  GCodeArray* record_;
  ModalLineReader reader_;
  TransformStats stats_;
  LineWatch* watch_ = nullptr;
  WordValues values_;
  bool refuseArcsOutsideXy_ = false;
  bool refuseNegativeZ_ = false;
  bool watchExtrusion_ = false;
  bool watchCutting_ = false;
  bool refusePolarMoves_ = false;
  // Takes the facts of a line just entered into what watchCutting looks for.
  void noteCutting(const LineFacts& facts) {
    if (watchCutting_) stats_.sawCutting = stats_.sawCutting || facts.spindle || facts.compensation;
  }
  // False when the line of role `role` whose words gave `facts`, edited by `table`, is refused
  // for what refuseNegativeZ looks for; takes `holdsE()`, whether it has an E word, into what
  // watchExtrusion looks for.
  template <typename HoldsE>
  bool checkScaled(const LineRole& role, const LineFacts& facts, const WordEdits::Table& table,
                   HoldsE holdsE);
  bool keepBytes_ = false;
  bool inch_ = false;       // G20 in force
  bool printArea_ = false;  // the line in hand is M555
  PlacedWords placed_;
  GCodeArray parameterWords_;
  std::string swapped_;    // a line of parameters, its compensation swapped by the mirror
  std::string polarText_;  // a line of polar words rewritten (see rewritePolar)
  bool flow_ = false;      // an o-word line came before (see isOWordLine)
  // The end of the last polar move whose words were changed in place, with its role.
  struct PolarFollow {
    bool pending = false;
    LineRole role;
    std::optional<std::array<double, 2>> end;
  } polarFollow_;
  GCodeArray literalWords_;  // of a line of parameters whose move is known
  WrapScratch wrapScratch_;
  std::uint64_t lines_ = 0;
  bool fileStart_ = true;  // the first line is the file's, which may begin with a byte-order mark
  std::uint64_t refusedLine_ = 0;
  Refusal refusal_ = Refusal::kNone;
  bool overflowed_ = false;  // a word of the line in hand became infinite or NaN
  std::size_t flushThreshold_ = 0;
  std::function<void(std::string_view text)> flush_;
};

/// Rewrites the whole `text` into `*out` with a LineTransformer and appends the closing line.
TransformStats transformLines(std::string_view text, const Offsets& offsets,
                              const ScaleFactors& factors, bool keepComments, GCodeArray* record,
                              std::string* out);
/// The same with every axis scaled by `factor` alike.
inline TransformStats transformLines(std::string_view text, const Offsets& offsets, float factor,
                                     bool keepComments, GCodeArray* record, std::string* out) {
  return transformLines(text, offsets, ScaleFactors::uniform(factor), keepComments, record, out);
}

}  // namespace pathwrangle
