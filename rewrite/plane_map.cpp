#include "rewrite/plane_map.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace pathwrangle {
namespace {

constexpr double kMillimetresPerInch = 25.4;

// The cosine and sine of `degrees`, exact for the multiples of 90.
std::array<double, 2> cosineAndSine(double degrees) {
  double turn = std::fmod(degrees, 360.0);
  if (turn < 0.0) turn += 360.0;
  if (turn == 0.0) return {1.0, 0.0};
  if (turn == 90.0) return {0.0, 1.0};
  if (turn == 180.0) return {-1.0, 0.0};
  if (turn == 270.0) return {0.0, -1.0};
  const double radians = turn * std::numbers::pi / 180.0;
  return {std::cos(radians), std::sin(radians)};
}

}  // namespace

PlaneMap PlaneMap::of(const std::optional<TurnRequest>& turn,
                      const std::optional<MirrorRequest>& mirror) {
  PlaneMap map;
  map.active = turn.has_value() || mirror.has_value();
  if (turn) {
    const auto [cosine, sine] = cosineAndSine(turn->degrees);
    map.a = cosine;
    map.b = -sine;
    map.c = sine;
    map.d = cosine;
    map.turns = !(cosine == 1.0);
    // About the centre: p' = R (p - c) + c, so the shift is c - R c.
    for (int inches = 0; inches < 2; ++inches) {
      const double cx = amountIn(turn->x, inches == 1);
      const double cy = amountIn(turn->y, inches == 1);
      map.shift[inches] = {cx - (map.a * cx + map.b * cy), cy - (map.c * cx + map.d * cy)};
    }
  }
  if (mirror) {
    const int axis = mirror->axis;
    if (axis == 0) {
      map.a = -map.a;
      map.b = -map.b;
      map.mirrorX = true;
    } else {
      map.c = -map.c;
      map.d = -map.d;
      map.mirrorY = true;
    }
    for (int inches = 0; inches < 2; ++inches) {
      double& shifted = map.shift[inches][axis];
      shifted = 2.0 * amountIn(mirror->at, inches == 1) - shifted;
    }
  }
  return map;
}

PlaneFollower::Step PlaneFollower::line(const LineRole& role, const LineFacts& facts,
                                        PlaneWords* words) {
  words->changed = {};
  const double unit = role.inches ? kMillimetresPerInch : 1.0;
  const auto axes = static_cast<std::uint8_t>(facts.axes & 3u);
  if (role.nurbs) {
    // Control points the rewriting keeps: where the block leaves the tool is not followed.
    known_ = 0;
    return Step::kMapped;
  }
  switch (role.words) {
    case LineWords::kMachine:
      known_ &= static_cast<std::uint8_t>(~axes);
      return Step::kMapped;
    case LineWords::kKept:
      if (facts.homes) {
        // G28 or G30 with no axis word homes every axis.
        known_ &= static_cast<std::uint8_t>(facts.axes == 0 ? 0 : ~axes);
      } else if (facts.settings && !facts.g10) {
        known_ = 0;  // G52, G92.1 and the like move the work origin
      }
      return Step::kMapped;
    case LineWords::kSetPosition:
      if ((role.placed & 3u) != 3u) {
        // A renamed axis that was never placed keeps its words, as without the map: where the
        // tool then stands before the map is not known.
        if (axes != 0) known_ = 0;
        return Step::kMapped;
      }
      break;
    case LineWords::kPositions:
      break;
  }
  using W = PlaneWords;
  const bool arc = role.words == LineWords::kPositions &&
                   (role.motion == Motion::kArcCw || role.motion == Motion::kArcCcw) &&
                   !role.spline;
  if (arc && role.plane != 0 && map_.turns && (facts.axes != 0 || facts.arcWords)) {
    return Step::kArcOutsideXy;
  }

  // The end point, or the increment.
  const bool hasX = words->has[W::kX];
  const bool hasY = words->has[W::kY];
  const bool incremental = role.incremental && role.words == LineWords::kPositions;
  if (hasX || hasY) {
    if (incremental) {
      const double dx = hasX ? words->value[W::kX] : 0.0;
      const double dy = hasY ? words->value[W::kY] : 0.0;
      const auto mapped = map_.vector(dx, dy);
      words->value[W::kX] = mapped[0];
      words->value[W::kY] = mapped[1];
      const double times = role.motion == Motion::kCanned ? words->repeats : 1.0;
      position_[0] += dx * unit * times;
      position_[1] += dy * unit * times;
    } else {
      if (map_.mixes() && (!hasX || !hasY) && (known_ & (hasX ? 2u : 1u)) == 0) {
        return Step::kUnknownPosition;
      }
      const double x = hasX ? words->value[W::kX] : position_[0] / unit;
      const double y = hasY ? words->value[W::kY] : position_[1] / unit;
      const auto mapped = map_.point(x, y, role.inches);
      words->value[W::kX] = mapped[0];
      words->value[W::kY] = mapped[1];
      if (hasX) position_[0] = x * unit;
      if (hasY) position_[1] = y * unit;
      known_ |= axes;
    }
    const bool both = map_.mixes();
    words->changed[W::kX] = hasX || both;
    words->changed[W::kY] = hasY || both;
    if (role.motion == Motion::kProbe && role.words == LineWords::kPositions) known_ = 0;
  }

  // Arc centres and the spline's control points.
  if (role.words != LineWords::kPositions) return Step::kMapped;
  const auto mapPair = [&](int first, bool asPoint) {
    const bool hasFirst = words->has[first];
    const bool hasSecond = words->has[first + 1];
    if (!hasFirst && !hasSecond) return;
    const double u = hasFirst ? words->value[first] : 0.0;
    const double v = hasSecond ? words->value[first + 1] : 0.0;
    const auto mapped = asPoint ? map_.point(u, v, role.inches) : map_.vector(u, v);
    words->value[first] = mapped[0];
    words->value[first + 1] = mapped[1];
    words->changed[first] = hasFirst || map_.mixes();
    words->changed[first + 1] = hasSecond || map_.mixes();
  };
  if (role.spline) {
    mapPair(W::kI, false);
    mapPair(W::kP, false);
  } else if (arc && role.plane == 0) {
    mapPair(W::kI, role.absoluteCentres);
  } else if (arc) {
    // In G18 and G19 only a mirror is left: each centre word on its own axis.
    const int word = role.plane == 1 ? W::kI : W::kJ;
    const int axis = role.plane == 1 ? 0 : 1;
    if (words->has[word]) {
      const double scale = axis == 0 ? map_.a : map_.d;
      const double shift = role.absoluteCentres ? map_.shift[role.inches ? 1 : 0][axis] : 0.0;
      words->value[word] = scale * words->value[word] + shift + 0.0;
      words->changed[word] = true;
    }
  }
  return Step::kMapped;
}

bool PlaneFollower::Where::operator==(const Where& other) const {
  if (known != other.known) return false;
  for (unsigned axis = 0; axis < 2; ++axis) {
    if ((known & (1u << axis)) != 0 && std::bit_cast<std::uint64_t>(position[axis]) !=
                                           std::bit_cast<std::uint64_t>(other.position[axis])) {
      return false;
    }
  }
  return true;
}

}  // namespace pathwrangle
