#pragma once

#include "report/box.h"

namespace pathwrangle {

/// The pixels across the picture's default view.
constexpr double kViewPixels = 2000.0;

/// The view of a top view that shows `extent` and the origin, with a margin: in millimetres,
/// Y upwards.
struct View {
  double left;
  double bottom;
  double width;
  double height;
  double pixel;  ///< millimetres per pixel of the default view
};

/// The view of `extent` (its X and Y); a view larger than any part of it shows a larger
/// extent, so a pixel found early in a job is never larger than the picture's.
View viewOf(const Box& extent);

}  // namespace pathwrangle
