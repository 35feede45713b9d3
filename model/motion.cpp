#include "model/motion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace pathwrangle {
namespace {

constexpr double kTurn = 4.0;  // quarter turns

std::uint8_t bit(int axis) { return static_cast<std::uint8_t>(1u << axis); }

// The plane's axes as ArcPath has them.
std::array<int, 3> planeAxes(int plane) {
  // The axes are in cyclic order, so a positive sweep turns the same way about the normal in each
  // plane: G18 gives Z, X and then Y as the normal, not X, Z.
  switch (plane) {
    case 1:
      return {2, 0, 1};
    case 2:
      return {1, 2, 0};
    default:
      return {0, 1, 2};
  }
}

// The direction of (a, b) in quarter turns of the diamond angle, [0, 4); 0 for (0, 0).
// The same number to the bit: -0 is not 0, and a NaN is itself.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Needs no trigonometry: (1, 1) gives 0.5, (-1, 1) gives 1.5 and (1, -1) gives 3.5. The result
// grows with the true angle but not in proportion to it (30 degrees gives about 0.366, not 0.333),
// so it serves for ordering directions, and lengths along an arc need radians().
double quarterTurns(double a, double b) {
  if (b >= 0.0) {
    if (a >= 0.0) return a + b > 0.0 ? b / (a + b) : 0.0;
    return 1.0 - a / (b - a);
  }
  if (a <= 0.0) return 2.0 - b / (-a - b);
  return 3.0 + a / (a - b);
}

// How far `angle` lies past `start` in the direction of `sweep`, in [0, 4).
double along(double start, double angle, double sweep) {
  // From 3.5 to 0.5 the difference is -3, which wraps to 1 counter-clockwise; clockwise it is 3.
  double d = sweep >= 0.0 ? angle - start : start - angle;
  while (d < 0.0) d += kTurn;
  while (d >= kTurn) d -= kTurn;
  return d;
}

// The quadrant points' directions with their exact cosines and sines.
constexpr struct {
  double turns, cosine, sine;
} kQuadrants[] = {{0.0, 1.0, 0.0}, {1.0, 0.0, 1.0}, {2.0, -1.0, 0.0}, {3.0, 0.0, -1.0}};

}  // namespace

// Inverse of quarterTurns() for a whole direction. Values below 0 or above 4 are fine, since
// floor() keeps f in [0, 1): -0.5 splits into quarter -1 and f 0.5, giving -45 degrees.
double ArcPath::radians(double turns) {
  // Within its quarter the diamond angle f stands for the direction (1 - f, f), turned.
  const double quarter = std::floor(turns);
  const double f = turns - quarter;
  return quarter * (std::numbers::pi / 2.0) + std::atan2(f, 1.0 - f);
}

void WordValues::add(const GCodeArray& words) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(words.count()); ++i) add(words.pairAt(i));
}

// The bounds of an arc are reached at its quadrant points or its ends. This gives up to four
// quadrant points, in table order rather than path order, then the end; the start is left to the
// caller unless it is itself a quadrant point.
ArcExtremes arcExtremes(const Move& move) {
  ArcExtremes extremes;
  const ArcPath& arc = move.arc;
  const double length = std::fabs(arc.sweep);
  const int n = arc.axes[2];
  const bool helix = move.to[n] != move.from[n];
  for (const auto& quadrant : kQuadrants) {
    const double d = along(arc.start, quadrant.turns, arc.sweep);
    // Strictly less, because the end is added below. A full circle has length 4 and so takes in
    // all four quadrants.
    if (!(d < length)) continue;
    Point& p = extremes.points[static_cast<std::size_t>(extremes.count++)];
    p[arc.axes[0]] = arc.centreA + arc.radius * quadrant.cosine;
    p[arc.axes[1]] = arc.centreB + arc.radius * quadrant.sine;
    p[n] = move.from[n];
    if (helix) {
      // A helix moves along the normal in proportion to the true angle swept.
      const double gone = std::fabs(ArcPath::radians(arc.start + std::copysign(d, arc.sweep)) -
                                    ArcPath::radians(arc.start));
      // For a half turn from direction 0 that climbs 10, the quadrant at 1 has swept half of the
      // true angle and lies 5 up.
      p[n] += (move.to[n] - move.from[n]) * (gone / std::fabs(arc.sweepRadians()));
    }
  }
  extremes.points[static_cast<std::size_t>(extremes.count++)] = move.to;
  return extremes;
}

// Advances e_ as well as answering, so it must run once per line. With absolute E, going from 7 to
// 5 is no extrusion but leaves e_ at 5, so a return to 7 counts as one.
bool MotionSimulator::extrudes(const WordValues& words) {
  if (!words.has('E')) return false;
  const double e = words.get('E');
  const bool grows = relativeE_ ? e > 0.0 : e > e_;
  e_ = relativeE_ ? e_ + e : e;
  return grows;
}

void MotionSimulator::run(const LineRole& role, const LineFacts& facts, const WordValues& words,
                          std::vector<Move>* moves) {
  // Units come before any coordinate is read, as a line's own G20 or G21 applies to its lengths.
  if (facts.units >= 0) {
    inches_ = facts.units == 1;
    (inches_ ? usedInches_ : usedMillimetres_) = true;
  }
  if (facts.retract >= 0) retractToPlane_ = facts.retract == 1;
  if (facts.distance >= 0) relativeE_ = facts.distance == 1;
  // Comes after the G90/G91 rule so that M82 or M83 on the same line wins: G91 M82 leaves E
  // absolute.
  if (facts.extrusion >= 0) relativeE_ = facts.extrusion == 1;
  if (const std::optional<int> tool = toolOf(words)) tool_ = *tool;

  switch (role.words) {
    case LineWords::kKept:
      if (facts.homes) {
        const std::uint8_t homed = facts.axes == 0 ? 7 : facts.axes;
        // A homed axis is put where the program reads 0, which is only a guess; assumed_ records
        // that until an absolute word places the axis.
        for (int axis = 0; axis < 3; ++axis) {
          if ((homed & bit(axis)) != 0) position_[axis] = origin_[axis];
        }
        assumed_ |= homed;
      }
      // The position stays, only its name changes: at 30 with origin 20 the axis read 10, and now
      // reads 30.
      if (facts.resetsOffsets) origin_ = Point{};
      return;
    case LineWords::kMachine:
      for (int axis = 0; axis < 3; ++axis) {
        if ((facts.axes & bit(axis)) != 0) position_[axis] = origin_[axis];
      }
      assumed_ |= facts.axes;
      return;
    case LineWords::kSetPosition:
      for (int axis = 0; axis < 3; ++axis) {
        const char letter = static_cast<char>('X' + axis);
        // Nothing moves; the origin shifts so that the present position reads as the given value.
        // At 50, G92 X10 makes the origin 40, and a later X10 lands on 50 again.
        if (words.has(letter)) origin_[axis] = position_[axis] - unit(words.get(letter));
      }
      if (words.has('E')) e_ = words.get('E');
      return;
    case LineWords::kPositions:
      break;
  }
  switch (role.motion) {
    case Motion::kCanned:
      if (facts.axes != 0) hole(role, words, moves);
      return;
    case Motion::kNone:
      extrudes(words);
      return;
    default:
      move(role, facts, words, moves);
  }
}

void MotionSimulator::move(const LineRole& role, const LineFacts& facts, const WordValues& words,
                           std::vector<Move>* moves) {
  const bool arc = role.motion == Motion::kArcCw || role.motion == Motion::kArcCcw;
  const bool extruding = extrudes(words);
  if (facts.axes == 0 && !(arc && facts.arcWords)) return;

  // Made in place: a move is larger than it is worth copying.
  Move& m = moves->emplace_back();
  m.from = position_;
  m.tool = tool_;
  m.routine = role.routine;
  m.extruding = extruding;
  std::uint8_t moved = 0;
  std::uint8_t relative = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const char letter = static_cast<char>('X' + axis);
    if (!words.has(letter)) continue;
    const double v = unit(words.get(letter));
    moved |= bit(axis);
    if (role.incremental) {
      relative |= bit(axis);
      m.to[axis] = position_[axis] + v;
    } else {
      m.to[axis] = v + origin_[axis];
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    if ((moved & bit(axis)) == 0) m.to[axis] = position_[axis];
  }

  switch (role.motion) {
    case Motion::kRapid:
      m.kind = Move::Kind::kRapid;
      break;
    case Motion::kProbe:
      m.kind = Move::Kind::kProbe;
      break;
    default:
      m.kind = Move::Kind::kLinear;
      break;
  }
  if (arc) {
    ArcPath& path = m.arc;
    path.axes = planeAxes(role.plane);
    const int a = path.axes[0];
    const int b = path.axes[1];
    const double sa = m.from[a], sb = m.from[b], ea = m.to[a], eb = m.to[b];
    path.centreA = sa;
    path.centreB = sb;
    const char centreA = static_cast<char>('I' + a);
    const char centreB = static_cast<char>('I' + b);
    bool ok = true;
    if (words.has(centreA) || words.has(centreB)) {
      const auto centre = [&](char letter, int axis, double start) {
        if (!words.has(letter)) return start;
        const double v = unit(words.get(letter));
        return role.absoluteCentres ? v + origin_[axis] : start + v;
      };
      path.centreA = centre(centreA, a, sa);
      path.centreB = centre(centreB, b, sb);
    } else if (words.has('R')) {
      const double r = unit(words.get('R'));
      const double d = std::sqrt((ea - sa) * (ea - sa) + (eb - sb) * (eb - sb));
      ok = d > 0.0 && r != 0.0;
      if (ok) {
        const double h = std::sqrt(std::max(0.0, r * r - d * d / 4.0));
        // The centre lies to the left of the chord for a short counter-clockwise arc, to the
        // right for a short clockwise one; a negative R asks for the long arc.
        const double side = (role.motion == Motion::kArcCcw ? 1.0 : -1.0) * (r > 0.0 ? 1.0 : -1.0);
        path.centreA = (sa + ea) / 2.0 - side * h * (eb - sb) / d;
        path.centreB = (sb + eb) / 2.0 + side * h * (ea - sa) / d;
      }
    } else {
      ok = false;
    }
    path.radius = std::sqrt((sa - path.centreA) * (sa - path.centreA) +
                            (sb - path.centreB) * (sb - path.centreB));
    if (ok && path.radius > 0.0) {
      path.start = quarterTurns(sa - path.centreA, sb - path.centreB);
      double sweep = quarterTurns(ea - path.centreA, eb - path.centreB) - path.start;
      if (role.motion == Motion::kArcCcw) {
        while (sweep <= 0.0) sweep += kTurn;
      } else {
        while (sweep >= 0.0) sweep -= kTurn;
      }
      path.sweep = sweep;
      m.kind = Move::Kind::kArc;
      moved |= static_cast<std::uint8_t>(bit(a) | bit(b));
    }
  }

  account(&m, moved, relative);
  position_ = m.to;
}

// Must see given_ and assumed_ as they were before the move, so fromAxes is taken first. For an
// axis given earlier and then homed, an absolute word leaves it out of fromAxes and makes it known
// in toAxes; an increment keeps it in both, marked as assumed.
void MotionSimulator::account(Move* m, std::uint8_t moved, std::uint8_t relative) {
  // The start shows the axes known before, and those the move counts from, even if assumed.
  m->fromAxes = given_ & static_cast<std::uint8_t>(~assumed_ | relative);
  m->assumed = m->fromAxes & assumed_;
  given_ |= moved;
  // An absolute word makes its axis known; an increment keeps it as it was.
  assumed_ &= static_cast<std::uint8_t>(~(moved & ~relative));
  m->toAxes = given_ & static_cast<std::uint8_t>(~assumed_ | moved);
  m->assumed |= m->toAxes & assumed_;
}

void MotionSimulator::hole(const LineRole& role, const WordValues& words,
                           std::vector<Move>* moves) {
  const std::array<int, 3> axes = planeAxes(role.plane);
  const int n = axes[2];
  const char depthLetter = static_cast<char>('X' + n);
  const double level = position_[n];
  // R and the depth stay in force for the cycle's later holes.
  if (words.has('R')) {
    cycleRetract_ = unit(words.get('R')) + (role.incremental ? level : origin_[n]);
  }
  const double retract = cycleRetract_;
  if (words.has(depthLetter)) {
    cycleBottom_ = unit(words.get(depthLetter)) + (role.incremental ? retract : origin_[n]);
  }
  const double bottom = cycleBottom_;
  const int repeats = role.incremental && words.has('L')
                          ? static_cast<int>(std::clamp(words.get('L'), 1.0f, 10000.0f))
                          : 1;
  for (int i = 0; i < repeats; ++i) {
    Point spot = position_;
    std::uint8_t placed = 0;
    std::uint8_t relative = 0;
    for (int k = 0; k < 2; ++k) {
      const int axis = axes[k];
      const char letter = static_cast<char>('X' + axis);
      if (!words.has(letter)) continue;
      const double v = unit(words.get(letter));
      placed |= bit(axis);
      if (role.incremental) relative |= bit(axis);
      spot[axis] = role.incremental ? position_[axis] + v : v + origin_[axis];
    }
    const std::uint8_t all = static_cast<std::uint8_t>(placed | bit(n));
    Move m;
    m.tool = tool_;
    m.routine = role.routine;
    m.kind = Move::Kind::kRapid;
    m.from = position_;
    account(&m, all, relative);
    m.to = spot;
    m.to[n] = retract;
    moves->push_back(m);
    Move down = m;
    down.kind = Move::Kind::kHole;
    down.from = m.to;
    down.fromAxes = m.toAxes;
    down.to = m.to;
    down.to[n] = bottom;
    moves->push_back(down);
    position_ = down.to;
    position_[n] = retractToPlane_ ? retract : std::max(level, retract);
  }
}

std::optional<int> MotionSimulator::toolOf(const WordValues& words) {
  if (!words.has('T')) return std::nullopt;
  // Clamped before the conversion, which a number beyond int would make undefined.
  return static_cast<int>(std::clamp(words.get('T'), -1e6f, 1e6f));
}

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// `value` as a decimal of `decimals` places, if one reads back as it: `half` is half the
// spacing of floats there, which one multiplication compares before the division that makes
// the decimal.
bool decimalOf(float value, double half, int decimals, double* decimal) {
  const double scale = kPowersOfTen[decimals];
  const double scaled = static_cast<double>(value) * scale;
  // Rounded to a whole number by adding and taking away 1.5 * 2^52, which leaves no fraction
  // (|scaled| is below 2^24 * 10^9 < 2^51).
  constexpr double kRound = 0x1.8p52;
  const double whole = (scaled + kRound) - kRound;
  if (std::fabs(scaled - whole) > half * scale) return false;
  // Both are whole numbers below 2^53: the quotient is the double nearest the decimal.
  *decimal = whole / scale;
  return static_cast<float>(*decimal) == value;
}

}  // namespace

double MotionSimulator::asWritten(float value) {
  const double widened = value;
  // Past 2^24 every float is a whole number, and below 2^-24 a word is noise; zero, NaN and
  // infinities stay as they are.
  if (!(std::fabs(widened) < 16777216.0 && std::fabs(widened) >= 0x1p-24)) return widened;
  // The float's binary exponent: it lies in [2^exponent, 2^(exponent + 1)), where floats are
  // 2^(exponent - 23) apart.
  const int exponent = static_cast<int>(std::bit_cast<std::uint32_t>(value) >> 23 & 0xFFu) - 127;
  const double half = std::bit_cast<double>(static_cast<std::uint64_t>(exponent - 24 + 1023) << 52);
  // Decimals at least as fine as that spacing always find one; fewer work whenever more than
  // these do, so the fewest is found by halving.
  // log10(2) is 0.30103: the decimals of that spacing, rounded up.
  int most = std::clamp(((23 - exponent) * 30103 + 99999) / 100000, 0, 9);
  // Whole numbers first: feeds, speeds and many positions are.
  double found = 0.0;
  if (decimalOf(value, half, 0, &found)) return found;
  if (!decimalOf(value, half, most, &found)) return widened;
  int fewest = 0;
  while (most - fewest > 1) {
    const int middle = (fewest + most) / 2;
    double decimal = 0.0;
    if (decimalOf(value, half, middle, &decimal)) {
      most = middle;
      found = decimal;
    } else {
      fewest = middle;
    }
  }
  return found;
}

// Compares the state that shapes later coordinates and extrusion. The tool and the record of units
// used are left out, so a true result says nothing about them.
bool MotionSimulator::samePlace(const MotionSimulator& other) const {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (!sameBits(position_[axis], other.position_[axis]) ||
        !sameBits(origin_[axis], other.origin_[axis])) {
      return false;
    }
  }
  return given_ == other.given_ && assumed_ == other.assumed_ && inches_ == other.inches_ &&
         retractToPlane_ == other.retractToPlane_ && sameBits(cycleRetract_, other.cycleRetract_) &&
         sameBits(cycleBottom_, other.cycleBottom_) && relativeE_ == other.relativeE_ &&
         sameBits(e_, other.e_);
}

}  // namespace pathwrangle
