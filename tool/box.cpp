#include "tool/box.h"

#include <algorithm>

namespace pathwrangle {

void Box::add(const Point& point, std::uint8_t present) {
  any = true;
  axes |= present;
  for (int axis = 0; axis < 3; ++axis) {
    if ((present >> axis & 1u) == 0) continue;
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
