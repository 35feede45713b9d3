#include "tool/box.h"

#include <algorithm>
#include <cmath>

namespace pathwrangle {

void Box::add(const Point& point, std::uint8_t present) {
  any = true;
  for (int axis = 0; axis < 3; ++axis) {
    // A number beyond the float range is no place: it widens nothing.
    if ((present >> axis & 1u) == 0 || !std::isfinite(point[axis])) continue;
    axes |= static_cast<std::uint8_t>(1u << axis);
    min[axis] = std::min(min[axis], point[axis]);
    max[axis] = std::max(max[axis], point[axis]);
  }
}

void Box::merge(const Box& other) {
  any = any || other.any;
  axes |= other.axes;
  for (int axis = 0; axis < 3; ++axis) {
    min[axis] = std::min(min[axis], other.min[axis]);
    max[axis] = std::max(max[axis], other.max[axis]);
  }
}

}  // namespace pathwrangle
