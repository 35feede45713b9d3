#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/motion.h"

namespace pathwrangle {

/// The extent of a set of points, axis by axis.
struct Box {
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Empty axes hold the infinities, so that widening needs no test of whether there is a value.
  Point min{kInfinity, kInfinity, kInfinity};
  Point max{-kInfinity, -kInfinity, -kInfinity};
  std::uint8_t axes = 0;  ///< bits 0, 1, 2: X, Y, Z have a value
  bool any = false;       ///< a move counted, whether or not it gave any axis a value

  /// Widens the box to the axes `axes` of `point`. Inline: every move widens several boxes.
  void add(const Point& point, std::uint8_t present) {
    any = true;
    for (int axis = 0; axis < 3; ++axis) {
      // A number beyond the float range is no place: it widens nothing.
      if ((present >> axis & 1u) == 0 || !std::isfinite(point[axis])) continue;
      axes |= static_cast<std::uint8_t>(1u << axis);
      min[axis] = std::min(min[axis], point[axis]);
      max[axis] = std::max(max[axis], point[axis]);
    }
  }

  /// Widens the box to all of `other`.
  void merge(const Box& other) {
    any = any || other.any;
    axes |= other.axes;
    for (int axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], other.min[axis]);
      max[axis] = std::max(max[axis], other.max[axis]);
    }
  }
};

}  // namespace pathwrangle
