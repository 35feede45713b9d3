#pragma once

#include <array>

#include "model/motion.h"
#include "rewrite/placement.h"

namespace pathwrangle {

/// The box of --within as a picture shows it: the machine's area, and the moves that leave it,
/// found as the run's check finds them (a limit without a unit is in the units of the line).
class MachineArea {
 public:
  explicit MachineArea(const WithinBox& box);

  /// True when a point of `move` (its start, and its end or, for an arc, its `extremes`,
  /// found here when none are given), on a line in inches when `inches`, lies beyond the box.
  bool leaves(const Move& move, const ArcExtremes& extremes, bool inches) const;

  /// The area's X and Y limits in millimetres, {X0, X1, Y0, Y1}, as lines in inches read
  /// them when `inches`.
  std::array<double, 4> outline(bool inches) const;

 private:
  bool beyond(const Point& point, std::uint8_t axes, int units) const;

  int checkedAxes_;
  // In millimetres, for millimetre lines [0] and inch lines [1].
  std::array<std::array<double, 3>, 2> low_{};
  std::array<std::array<double, 3>, 2> high_{};
};

}  // namespace pathwrangle
