#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/GCodeArray.h"
#include "model/modal_state.h"

namespace pathwrangle {

/// A position in millimetres, X, Y and Z, in the work coordinates the program started in.
using Point = std::array<double, 3>;

/// The values of one line's words, gathered from all of its batches; a later word of a
/// letter replaces an earlier one. Only the letters A to Z are kept.
class WordValues {
 public:
  void clear() { present_ = 0; }
  /// Takes the words of `words` (a whole line, or the next batch of one).
  void add(const GCodeArray& words);
  /// Takes `word`, if its letter is one of A to Z.
  void add(const GCode& word) {
    const std::string& letter = word.letter();
    if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') set(letter[0], word.value());
  }
  bool has(char letter) const { return (present_ >> (letter - 'A') & 1u) != 0; }
  /// The value of `letter`'s word; has(letter) must hold.
  float get(char letter) const { return values_[static_cast<std::size_t>(letter - 'A')]; }
  /// Gives `letter` ('A' to 'Z') the value `value`, as a word of it would.
  void set(char letter, float value) {
    values_[static_cast<std::size_t>(letter - 'A')] = value;
    present_ |= 1u << (letter - 'A');
  }
  /// Bit n set: the letter 'A' + n has a value.
  std::uint32_t letters() const { return present_; }

 private:
  std::array<float, 26> values_{};
  std::uint32_t present_ = 0;
};

/// The circle an arc move follows, in its plane.
///
/// Directions are measured in quarter turns of the diamond angle: from the first axis toward
/// the second, 0 to 4, the quadrant points at exactly 0, 1, 2 and 3, growing with the true
/// angle but found by one division, where the true angle takes an arc tangent. Which quadrant
/// points an arc passes is decided on it alone; radians() gives the true angle where a length
/// or a point on the way is wanted.
struct ArcPath {
  /// The plane's first and second axis and its normal: X Y Z in G17, Z X Y in G18, Y Z X in
  /// G19, so that a positive sweep is counter-clockwise seen from the normal's positive side.
  std::array<int, 3> axes;
  double centreA;  ///< the centre on the first axis
  double centreB;  ///< the centre on the second axis
  double radius;
  double start;  ///< the start's direction from the centre, in quarter turns, 0 to 4
  double sweep;  ///< quarter turns: positive for G3, negative for G2, 4 for a full turn

  /// The true angle, in radians, of the direction `turns` quarter turns (any number of them)
  /// from the first axis.
  static double radians(double turns);
  /// The true angle swept, in radians.
  double sweepRadians() const { return radians(start + sweep) - radians(start); }
};

/// One motion of the machine in work coordinates.
struct Move {
  enum class Kind : std::uint8_t {
    kRapid,   ///< G0
    kLinear,  ///< G1
    kArc,     ///< G2, G3 (a helix when the normal axis moves too)
    kProbe,   ///< G38.x: stops on contact, somewhere on the way
    kHole,    ///< a canned cycle's feed from the retract plane down to the bottom
  };
  /// Leaves the points and the arc to whoever makes the move (the simulator sets both
  /// points, and the arc of an arc): a run makes millions of moves.
  Move() noexcept {}

  Kind kind = Kind::kLinear;
  Point from;
  Point to;
  /// Bits 0, 1, 2: the axes (X, Y, Z) whose value at `from` and at `to` is a place to show:
  /// known, or counted from an assumed origin by this very move. Other axes have never been
  /// given, or stand where homing or a machine move left them.
  std::uint8_t fromAxes = 0;
  std::uint8_t toAxes = 0;
  /// Bits 0, 1, 2: axes whose shown values rest on an origin assumed to be 0.
  std::uint8_t assumed = 0;
  ArcPath arc;             ///< for kArc only
  bool extruding = false;  ///< E grows on this move (absolute E) or is positive (relative E)
  bool routine = false;    ///< a move of the printer's routines (see LineRole::routine)
  int tool = 0;            ///< the last T word's number, 0 before any

  /// G1, G2, G3 and the holes of canned cycles: the moves that cut.
  bool cuts() const { return kind == Kind::kLinear || kind == Kind::kArc || kind == Kind::kHole; }
};

/// The points where an arc move reaches its extremes: every quadrant point of its plane that
/// it passes, then its end (its start is `move.from`).
struct ArcExtremes {
  std::array<Point, 5> points;  // the first `count` hold the points
  int count = 0;
  const Point* begin() const { return points.data(); }
  const Point* end() const { return points.data() + count; }
};
ArcExtremes arcExtremes(const Move& move);

/// Follows the machine through a program's code lines: positions in millimetres (G20 words
/// times 25.4), G90 and G91, G90.1 and G91.1, the plane, G92 and G10 L20 setting the
/// position, arcs in both forms, canned cycles with G98 and G99, E in M82, M83 and G91 (which
/// makes E relative too, as Marlin does, until G90 or M82). Positions that are not known, at
/// the start and after a G28, G30 or G53 move of an axis, are taken as 0 in work coordinates.
class MotionSimulator {
 public:
  /// The letters whose values run() reads: bit n set for the letter 'A' + n.
  static constexpr std::uint32_t kLettersRead = [] {
    std::uint32_t letters = 0;
    for (const char letter : {'E', 'I', 'J', 'K', 'L', 'R', 'T', 'X', 'Y', 'Z'}) {
      letters |= 1u << (letter - 'A');
    }
    return letters;
  }();

  /// Runs one code line whose modes `role` and `facts` and word values `words` describe,
  /// appending the moves it makes to `*moves`.
  void run(const LineRole& role, const LineFacts& facts, const WordValues& words,
           std::vector<Move>* moves);

  /// True when a line used inch units, and when one used millimetres (G21).
  bool usedInches() const { return usedInches_; }
  bool usedMillimetres() const { return usedMillimetres_; }
  /// The number of the tool in use (the last T word), 0 before any.
  int tool() const { return tool_; }
  /// Where the machine stands, in the work coordinates the program started in.
  const Point& position() const { return position_; }
  /// The extruder's position, as E words have set it (in their own units, not scaled).
  double e() const { return e_; }
  /// `value`, a length or a feed of the current line, in millimetres.
  double millimetres(float value) const { return unit(value); }

  /// True when `other` leaves the machine as this one does in all that the moves of a line
  /// after it depend on, numbers to the bit: the units either has used and the tool in use
  /// aside.
  bool samePlace(const MotionSimulator& other) const;
  /// Takes `tool` as the tool in use, as a T word would.
  void setTool(int tool) { tool_ = tool; }
  /// The tool a line's T word selects, if it has one.
  static std::optional<int> toolOf(const WordValues& words);
  /// Goes on from where `before` left the machine, with no units used yet: a later part of a
  /// program, simulated by itself.
  void resume(const MotionSimulator& before) {
    const bool asWritten = asWritten_;
    *this = before;
    usedInches_ = usedMillimetres_ = false;
    asWritten_ = asWritten;
  }
  /// From now on reads each word as the decimal it was written as (see asWritten), where a
  /// report gives its numbers in double precision; else as its 32-bit float, which is faster
  /// and all a picture needs. resume() keeps this choice.
  void readWordsAsWritten() { asWritten_ = true; }
  bool readsWordsAsWritten() const { return asWritten_; }
  /// The number a word was written as, in double precision: the fewest decimals that read back
  /// as `value`, the 32-bit float it was read into (3.9 for the float nearest 3.9, whose own
  /// value is 3.900000095...), so that a product such as inches times 25.4 carries no noise of
  /// the float.
  static double asWritten(float value);
  /// Counts the units `other` used as used here too.
  void addUsedUnits(const MotionSimulator& other) {
    usedInches_ = usedInches_ || other.usedInches_;
    usedMillimetres_ = usedMillimetres_ || other.usedMillimetres_;
  }

 private:
  void move(const LineRole& role, const LineFacts& facts, const WordValues& words,
            std::vector<Move>* moves);
  void hole(const LineRole& role, const WordValues& words, std::vector<Move>* moves);
  bool extrudes(const WordValues& words);
  // Sets the axes `m` shows at its ends, for a move of the axes `moved`, by increments on
  // `relative`, and takes them into what is known.
  void account(Move* m, std::uint8_t moved, std::uint8_t relative);
  double unit(float value) const {
    const double written = asWritten_ ? asWritten(value) : value;
    return inches_ ? written * 25.4 : written;
  }

  // What a line's moves depend on: each one compared in samePlace.
  Point position_{};
  Point origin_{};            // the work origin G92 set, in the starting coordinates
  std::uint8_t given_ = 0;    // axes that a word has moved
  std::uint8_t assumed_ = 7;  // axes whose position rests on an assumed origin
  bool inches_ = false;
  bool usedInches_ = false;
  bool usedMillimetres_ = false;
  bool retractToPlane_ = false;  // G99
  double cycleRetract_ = 0.0;    // the canned cycle's R plane and bottom, on the normal axis
  double cycleBottom_ = 0.0;
  bool relativeE_ = false;
  double e_ = 0.0;
  int tool_ = 0;
  bool asWritten_ = false;  // not compared in samePlace: how the words are read, not a place
};

}  // namespace pathwrangle
