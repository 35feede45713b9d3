#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/motion.h"
#include "tool/box.h"

namespace pathwrangle {

/// A top view of a toolpath as an SVG 1.1 picture: cutting and extruding moves solid, one
/// colour per tool; rapids (and a printer's moves that do not extrude) thin, dashed and grey;
/// a path underneath in light grey (the input's, when the picture shows its rewritten path);
/// G17 arcs as SVG arcs and arcs of other planes by their XY shape; the box of the cutting
/// moves with its size; the origin; a 10 mm grid (100 mm beyond a metre); Y upwards.
///
/// What it holds stays bounded whatever the number of moves: moves of one style follow on in
/// one path, a point closer than a pixel of a 2,000-pixel-wide view to the last one drawn is
/// merged into it, and a segment that covers only pixels its style has drawn already is left
/// out, at the resolution of a grid of up to 2,048 cells across. Both grow with the job's
/// extent, and again if the picture grows past 3 MB.
class SvgPreview {
 public:
  SvgPreview();
  ~SvgPreview();
  SvgPreview(const SvgPreview&) = delete;
  SvgPreview& operator=(const SvgPreview&) = delete;

  /// Draws `move` of the path shown; `printing` tells whether the file has E words so far,
  /// which makes its moves that do not extrude travel.
  void draw(const Move& move, bool printing);
  /// Draws `move` of the path shown underneath.
  void drawUnderneath(const Move& move);

  /// The picture, titled with `name`.
  std::string svg(const std::string& name) const;

 private:
  struct Style;
  class Coverage;
  void add(int style, const Move& move);
  void segment(int style, double x0, double y0, double x1, double y1);
  // Counts `bytes` more of path data, and makes the coverage coarser past each budget step.
  void grew(std::size_t bytes);

  std::vector<std::unique_ptr<Style>> styles_;
  std::unique_ptr<Coverage> coverage_;
  Box extent_;                  // of everything drawn
  Box cutting_;                 // of the cutting moves of the path shown
  std::size_t bytes_ = 0;       // of path data
  std::size_t nextCoarsening_;  // the size of path data that next coarsens the coverage
};

}  // namespace pathwrangle
