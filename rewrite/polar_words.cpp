#include "rewrite/polar_words.h"

#include <cmath>
#include <numbers>

namespace pathwrangle {
namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

// True when `a` and `b` agree to within the rounding of the map's doubles.
bool close(double a, double b, double scale) { return std::fabs(a - b) <= 1e-12 * scale; }

// The angle of the direction (x, y) in degrees, exact for the axes.
double degreesOf(double x, double y) {
  if (y == 0.0) return x < 0.0 ? 180.0 : 0.0;
  if (x == 0.0) return y < 0.0 ? -90.0 : 90.0;
  return std::atan2(y, x) * kDegrees;
}

}  // namespace

PlaneAffine PlaneAffine::of(const WordEdits::Table& positions, const PlaneMap& map, bool inches) {
  // A point goes (p + amounts) * factor + placing, then through the plane map.
  const auto edited = [&](unsigned char letter, double value) {
    return positions.editedExactly(letter, value);
  };
  const double sx = positions.exactFactor['X'];
  const double sy = positions.exactFactor['Y'];
  const double ox = edited('X', 0.0);
  const double oy = edited('Y', 0.0);
  PlaneAffine affine;
  if (!map.active) {
    affine.a = sx;
    affine.d = sy;
    affine.tx = ox + 0.0;
    affine.ty = oy + 0.0;
    return affine;
  }
  affine.a = map.a * sx;
  affine.b = map.b * sy;
  affine.c = map.c * sx;
  affine.d = map.d * sy;
  const auto origin = map.point(ox, oy, inches);
  affine.tx = origin[0];
  affine.ty = origin[1];
  return affine;
}

PolarMap PolarMap::of(const PlaneAffine& map) {
  PolarMap polar;
  const double first = std::hypot(map.a, map.c);
  const double second = std::hypot(map.b, map.d);
  const double scale = first + second;
  // The columns must be alike in length and at right angles, and the origin must stay.
  if (!close(first, second, scale) || !close(map.a * map.b + map.c * map.d, 0.0, scale * scale) ||
      map.tx != 0.0 || map.ty != 0.0 || first == 0.0) {
    return polar;
  }
  polar.keepsPolar = true;
  polar.factor = first;
  polar.mirrors = map.a * map.d - map.b * map.c < 0.0;
  // The image of +X: its angle is the turn's, or twice the mirror axis's.
  polar.degrees = degreesOf(map.a, map.c);
  return polar;
}

double PolarMap::angle(double value, bool incremental) const {
  if (incremental) return mirrors ? -value + 0.0 : value;
  return (mirrors ? degrees - value : degrees + value) + 0.0;
}

std::optional<std::array<double, 2>> polarEnd(bool incremental, std::optional<double> distance,
                                              std::optional<double> angle,
                                              const std::optional<std::array<double, 2>>& from,
                                              double times) {
  if (!incremental && distance && angle) {
    const double radians = *angle / kDegrees;
    return std::array<double, 2>{*distance * std::cos(radians), *distance * std::sin(radians)};
  }
  if (!from) return std::nullopt;
  double radius = std::hypot((*from)[0], (*from)[1]);
  double radians = std::atan2((*from)[1], (*from)[0]);
  if (incremental) {
    // Whole repeats, however many: each adds the same increment.
    radius += times * distance.value_or(0.0);
    radians += times * (angle.value_or(0.0) / kDegrees);
  } else {
    if (distance) radius = *distance;
    if (angle) radians = *angle / kDegrees;
  }
  return std::array<double, 2>{radius * std::cos(radians), radius * std::sin(radians)};
}

void appendWrappedPolar(std::string_view text, bool distance, bool incremental, const PolarMap& map,
                        std::string* out) {
  if (map.keeps(distance, incremental)) {
    out->append(text);
    return;
  }
  const WrittenNumber plain;
  const auto number = [&](double value) { appendRewrittenNumber(value, plain, 6, out); };
  const auto wrapped = [&] {
    out->push_back('[');
    out->append(text);
    out->push_back(']');
  };
  out->push_back('[');
  if (distance) {
    wrapped();
    out->push_back('*');
    number(map.factor);
  } else if (incremental) {
    wrapped();
    out->append("*-1");
  } else if (map.mirrors) {
    number(map.degrees);
    out->push_back('-');
    wrapped();
  } else {
    wrapped();
    out->push_back('+');
    number(map.degrees);
  }
  out->push_back(']');
}

std::array<const PlacedWord*, 2> inTextOrder(const PlacedWord* distance, const PlacedWord* angle) {
  if (distance == nullptr) return {angle, nullptr};
  if (angle == nullptr) return {distance, nullptr};
  if (angle->number.start < distance->number.start) return {angle, distance};
  return {distance, angle};
}

namespace {

// Where the letter of the word whose number is `number` stands in `piece`.
std::size_t letterOf(std::string_view piece, const WrittenNumber& number) {
  std::size_t at = number.start;
  while (at > 0 && piece[at - 1] != '@' && piece[at - 1] != '^') --at;
  return at - 1;
}

}  // namespace

void appendCartesian(std::string_view piece, const std::array<const PlacedWord*, 2>& words,
                     const std::array<double, 2>& xy, bool inches, std::string* out) {
  const std::size_t first = piece.find_first_not_of(" \t/");
  const bool lower = first != std::string_view::npos && piece[first] >= 'a' && piece[first] <= 'z';
  // Three digits more than the fewest a rewritten number has: the run moves them on.
  const int decimals = fewestDecimals(inches) + 3;
  std::size_t copied = 0;
  for (std::size_t k = 0; k < 2 && words[k] != nullptr; ++k) {
    std::size_t start = letterOf(piece, words[k]->number);
    if (k == 0) {
      out->append(piece.substr(copied, start - copied));
      const WrittenNumber plain;
      out->push_back(lower ? 'x' : 'X');
      appendRewrittenNumber(xy[0], plain, decimals, out);
      out->push_back(' ');
      out->push_back(lower ? 'y' : 'Y');
      appendRewrittenNumber(xy[1], plain, decimals, out);
    } else {
      // The second word goes with a blank before it.
      while (start > copied && (piece[start - 1] == ' ' || piece[start - 1] == '\t')) --start;
      out->append(piece.substr(copied, start - copied));
    }
    copied = words[k]->number.end;
  }
  out->append(piece.substr(copied));
}

}  // namespace pathwrangle
