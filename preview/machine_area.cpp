#include "preview/machine_area.h"

#include <cmath>

#include "rewrite/amount_units.h"

namespace pathwrangle {
namespace {

// As the run's check has it: a value leaves the box when it lies beyond a limit by more than
// the last decimal the rewritten file holds, in the line's units.
constexpr double kSlack = 1e-4;
constexpr double kMillimetresPerInch = 25.4;

}  // namespace

MachineArea::MachineArea(const WithinBox& box) : checkedAxes_(box.hasZ ? 3 : 2) {
  for (int units = 0; units < 2; ++units) {
    for (int axis = 0; axis < checkedAxes_; ++axis) {
      low_[units][axis] = millimetresOf(box.low[axis], units == 1);
      high_[units][axis] = millimetresOf(box.high[axis], units == 1);
    }
  }
}

bool MachineArea::beyond(const Point& point, std::uint8_t axes, int units) const {
  const double slack = units == 1 ? kSlack * kMillimetresPerInch : kSlack;
  for (int axis = 0; axis < checkedAxes_; ++axis) {
    if ((axes >> axis & 1u) == 0 || !std::isfinite(point[axis])) continue;
    if (point[axis] > high_[units][axis] + slack || point[axis] < low_[units][axis] - slack) {
      return true;
    }
  }
  return false;
}

bool MachineArea::leaves(const Move& move, const ArcExtremes& extremes, bool inches) const {
  const int units = inches ? 1 : 0;
  if (beyond(move.from, move.fromAxes, units)) return true;
  if (move.kind == Move::Kind::kArc) {
    // The picture finds no extremes for an arc far beyond any view; the check does.
    const ArcExtremes found = extremes.count > 0 ? extremes : arcExtremes(move);
    for (const Point& point : found) {
      if (beyond(point, move.toAxes, units)) return true;
    }
    return false;
  }
  return beyond(move.to, move.toAxes, units);
}

std::array<double, 4> MachineArea::outline(bool inches) const {
  const int units = inches ? 1 : 0;
  return {low_[units][0], high_[units][0], low_[units][1], high_[units][1]};
}

}  // namespace pathwrangle
