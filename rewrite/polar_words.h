#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rewrite/in_place_line.h"
#include "rewrite/plane_map.h"
#include "rewrite/word_edits.h"

namespace pathwrangle {

/// What a run does to the XY plane, as one affine map of absolute positions in the units of
/// one kind of line: p' = A p + t, the -t amounts, the scale, the turn, the mirror and the
/// placing amounts all in it.
struct PlaneAffine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0;  ///< x' = a x + b y + tx, y' = c x + d y + ty
  double tx = 0.0, ty = 0.0;

  /// The map of `positions` (the table of absolute work positions of the line's units) and the
  /// plane map `map`, for lines in inches when `inches`.
  static PlaneAffine of(const WordEdits::Table& positions, const PlaneMap& map, bool inches);

  bool identity() const {
    return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && tx == 0.0 && ty == 0.0;
  }
  /// The point (x, y) mapped.
  std::array<double, 2> point(double x, double y) const {
    return {a * x + b * y + tx, c * x + d * y + ty};
  }
};

/// How LinuxCNC's polar words, '@' the distance from the origin and '^' the angle (degrees,
/// counter-clockwise from +X), come through a map that keeps them polar: one that fixes the
/// origin and is a turn or a mirror times a factor alike on both axes. In G90 the words are
/// the polar coordinates themselves; in G91 increments of them. A word given alone takes the
/// other from where the tool stands, which the map moves alike, so each word maps on its own.
struct PolarMap {
  bool keepsPolar = false;  ///< the map is of that kind; none of the rest holds otherwise
  double factor = 1.0;      ///< distances are multiplied by it (never negative)
  bool mirrors = false;     ///< the map reverses the plane: angles are counted the other way
  /// A turn's angle, or for a mirror twice the angle of its axis (a mirror about the line at
  /// angle u sends the angle v to 2u - v); in degrees.
  double degrees = 0.0;

  static PolarMap of(const PlaneAffine& map);

  /// True when a '@' word (`distance`) or a '^' word keeps its value, in G91 when
  /// `incremental`.
  bool keeps(bool distance, bool incremental) const {
    if (distance) return factor == 1.0;
    return !mirrors && (incremental || degrees == 0.0);
  }

  /// The new value of a '@' word of value `distance`.
  double distance(double value) const { return factor * value + 0.0; }
  /// The new value of a '^' word of value `value`, an angle in G90 or an increment in G91.
  double angle(double value, bool incremental) const;
};

/// The end of a polar move in the line's own coordinates: in G90 from `distance` and `angle`
/// (either may be missing, and is then taken from `from`), in G91 by adding them to the polar
/// coordinates of `from`, `times` over (a canned cycle's repeats). Nothing when the end depends
/// on `from` and it is not known.
std::optional<std::array<double, 2>> polarEnd(bool incremental, std::optional<double> distance,
                                              std::optional<double> angle,
                                              const std::optional<std::array<double, 2>>& from,
                                              double times);

/// Appends the value of a polar word given by the parameter or expression `text` (as written,
/// a sign included), changed as `map` changes a '@' word (`distance`) or a '^' word (in G91
/// when `incremental`): as it stands where the map keeps it, else in an expression around it
/// for the controller to work out ("[[#1]*2]", "[180-[#2]]").
void appendWrappedPolar(std::string_view text, bool distance, bool incremental, const PolarMap& map,
                        std::string* out);

/// The polar words of a line, `distance` ('@') and `angle` ('^'), either of them missing
/// (nullptr), in the order they stand in the line.
std::array<const PlacedWord*, 2> inTextOrder(const PlacedWord* distance, const PlacedWord* angle);

/// Appends the line `piece` with its polar words `words` (as inTextOrder gave them) replaced by
/// the X and Y words of `xy`, written where the first of them stood, in the case of the line's
/// first letter and with the digits a position needs to be moved on exactly (`inches` for a
/// line in G20).
void appendCartesian(std::string_view piece, const std::array<const PlacedWord*, 2>& words,
                     const std::array<double, 2>& xy, bool inches, std::string* out);

}  // namespace pathwrangle
