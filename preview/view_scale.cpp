#include "preview/view_scale.h"

#include <algorithm>

namespace pathwrangle {

View viewOf(const Box& extent) {
  // The origin is always in the picture; an empty box holds the infinities, which min and max
  // pass over.
  const double minX = std::min(extent.min[0], 0.0), maxX = std::max(extent.max[0], 0.0);
  const double minY = std::min(extent.min[1], 0.0), maxY = std::max(extent.max[1], 0.0);
  const double width = maxX - minX, height = maxY - minY;
  const double margin = std::max({width, height, 10.0}) * 0.06;
  View view;
  view.left = minX - margin;
  view.bottom = minY - margin;
  view.width = std::max(width, 10.0) + 2 * margin;
  view.height = std::max(height, 10.0) + 2 * margin;
  view.pixel = view.width / kViewPixels;
  return view;
}

}  // namespace pathwrangle
