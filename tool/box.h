#pragma once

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

  /// Widens the box to the axes `axes` of `point`.
  void add(const Point& point, std::uint8_t axes);
  /// Widens the box to all of `other`.
  void merge(const Box& other);
};

}  // namespace pathwrangle
