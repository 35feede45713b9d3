#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/modal_state.h"
#include "rewrite/amount_units.h"

namespace pathwrangle {

/// -r: a counter-clockwise turn of the XY plane by `degrees` about the point (x, y).
struct TurnRequest {
  double degrees = 0.0;
  UnitAmount x;
  UnitAmount y;
};

/// -m: a mirror about the line X = at (axis 0) or Y = at (axis 1).
struct MirrorRequest {
  int axis = 0;
  UnitAmount at;
};

/// An affine map of the XY plane, p' = A p + t, that turns and then mirrors: the linear part
/// in double, exact (0 and +-1) for turns by multiples of 90 degrees, and the shift for lines
/// in millimetres [0] and in inches [1].
struct PlaneMap {
  bool active = false;                        ///< some turn or mirror was asked for
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0;  ///< x' = a x + b y, y' = c x + d y
  std::array<std::array<double, 2>, 2> shift{};
  bool mirrorX = false;  ///< X is negated: arcs in G17 and G18 change direction
  bool mirrorY = false;  ///< Y is negated: arcs in G17 and G19 change direction
  bool turns = false;    ///< a turn by other than a multiple of 360 degrees

  /// The map of a run's turn, then mirror.
  static PlaneMap of(const std::optional<TurnRequest>& turn,
                     const std::optional<MirrorRequest>& mirror);

  /// True when a new X depends on the old Y or the reverse: a line naming one needs both.
  bool mixes() const { return b != 0.0 || c != 0.0; }
  /// True when arcs in `plane` (0 G17, 1 G18, 2 G19) run the other way once mapped.
  bool flipsArcs(int plane) const {
    if (plane == 1) return mirrorX;
    if (plane == 2) return mirrorY;
    return mirrorX != mirrorY;
  }
  /// Adds the placing amounts (dx, dy), in the units of `inches` lines, after the map.
  void place(bool inches, double dx, double dy) {
    shift[inches ? 1 : 0][0] += dx;
    shift[inches ? 1 : 0][1] += dy;
  }
  /// The point (x, y) mapped, in the units of `inches` lines; a zero is never -0.
  std::array<double, 2> point(double x, double y, bool inches) const {
    const auto& s = shift[inches ? 1 : 0];
    return {a * x + b * y + s[0] + 0.0, c * x + d * y + s[1] + 0.0};
  }
  /// The increment (x, y) mapped: the linear part alone.
  std::array<double, 2> vector(double x, double y) const {
    return {a * x + b * y + 0.0, c * x + d * y + 0.0};
  }
};

/// The words of one line that the map moves, already translated and scaled, in the line's
/// units: X and Y, the arc centre I, J (and K, kept), the spline's P and Q.
struct PlaneWords {
  std::array<double, 6> value{};  ///< X, Y, I, J, P, Q
  std::array<bool, 6> has{};
  double repeats = 1.0;  ///< a canned cycle's L: its increment is made that many times
  static constexpr int kX = 0, kY = 1, kI = 2, kJ = 3, kP = 4, kQ = 5;
  /// After PlaneFollower::line: the words whose values changed, or were added.
  std::array<bool, 6> changed{};
};

/// Follows the position of a program in the plane before the map and maps each line's words.
class PlaneFollower {
 public:
  enum class Step : std::uint8_t {
    kMapped,           ///< the words are mapped (or the line needs nothing)
    kUnknownPosition,  ///< the line names one of X and Y, and the other is not known yet
    kArcOutsideXy,     ///< an arc in G18 or G19 that a turn would take out of its plane
  };

  explicit PlaneFollower(const PlaneMap& map) : map_(map) {}

  /// Maps `*words`, those of a line of role `role` whose words gave `facts`, and follows the
  /// position through it. A line naming one of X and Y gets both where the map mixes them.
  Step line(const LineRole& role, const LineFacts& facts, PlaneWords* words);

  /// True when the G2 and G3 words of a line of `role` are to be swapped.
  bool swapsArcWords(const LineRole& role) const {
    return map_.flipsArcs(role.plane) && role.words == LineWords::kPositions;
  }

  /// True when the G41 and G42 words (G41.1, G42.1) of a line of `role` are to be swapped:
  /// the map reverses the plane the compensation works in, whatever the line moves.
  bool swapsSideWords(const LineRole& role) const { return map_.flipsArcs(role.plane); }

  /// A line the follower cannot read (parameters) moved the tool to where it is not known.
  void lose() { known_ = 0; }

  /// Where the follower has the tool: what it carries from one line to the next.
  struct Where {
    std::array<double, 2> position{};  ///< millimetres, before the map
    std::uint8_t known = 0;            ///< bits 0, 1: X, Y known
    /// Equal where known, to the bit: an unknown coordinate is never read.
    bool operator==(const Where& other) const;
  };
  Where where() const { return {position_, known_}; }
  /// Goes on from `where` (as where() gave it elsewhere).
  void resume(const Where& where) {
    position_ = where.position;
    known_ = where.known;
  }

  const PlaneMap& map() const { return map_; }

 private:
  PlaneMap map_;
  std::array<double, 2> position_{};  // millimetres, before the map
  std::uint8_t known_ = 0;            // bits 0, 1: X, Y known
};

}  // namespace pathwrangle
