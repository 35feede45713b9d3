#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/motion.h"
#include "report/box.h"

namespace pathwrangle {

/// One toolpath of a top view as SVG path data, a path per style. The path shown has its
/// cutting and extruding moves solid, one colour per tool, and its rapids (and a printer's
/// moves that do not extrude) thin, dashed and grey; a path underneath another has both in
/// lighter greys. G17 arcs become SVG arcs, arcs of other planes their XY shape in chords.
///
/// What it holds stays bounded whatever the number of moves: moves of one style follow on in
/// one path, a point closer than a pixel of a 2,000-pixel-wide view to the last one drawn is
/// merged into it, and a segment that covers only pixels its style has drawn already is left
/// out, at the resolution of a grid of up to 1,024 cells across. Both grow with the job's
/// extent, and again each time the path data grows past its budget.
///
/// It lies on cache lines of its own: paths are drawn on threads of their own, and a line that
/// two threads write by turns crosses between their cores at every write.
class alignas(64) PreviewPaths {
 public:
  enum class Layer { kShown, kUnderneath };
  /// Travel and a cut style for each of eight tool colours.
  static constexpr std::size_t kMaxStyles = 9;

  /// `budget`: the size of path data at which the grid is first made coarser, and again after
  /// each sixth of it more.
  PreviewPaths(Layer layer, std::size_t budget);
  ~PreviewPaths();
  PreviewPaths(const PreviewPaths&) = delete;
  PreviewPaths& operator=(const PreviewPaths&) = delete;

  /// Draws `move`; `printing` tells whether the file has had E words so far, which makes its
  /// moves that do not extrude travel.
  void draw(const Move& move, bool printing);

  /// A style's path as the picture draws it.
  struct Path {
    const std::string* data;  ///< the path data, Y downwards
    const char* colour;
    double strokePixels;  ///< the stroke's width in pixels of the view
    bool dashed;
  };
  /// The paths that hold anything, in the order they are drawn: travel under the cuts.
  std::vector<Path> paths() const;
  /// The extent of everything drawn.
  const Box& extent() const { return extent_; }
  /// The extent of the cutting moves drawn (those of the path shown).
  const Box& cutting() const { return cutting_; }

 private:
  struct Style {
    std::string d;  // the path data
    bool penValid = false;
    double penX = 0.0;
    double penY = 0.0;
  };
  class Coverage;
  void add(int style, const Move& move);
  void segment(int style, double x0, double y0, double x1, double y1);
  // Counts `bytes` more of path data, and makes the coverage coarser past each budget step.
  void grew(std::size_t bytes);

  Layer layer_;
  // In the object, not on the heap beside what other threads write: travel, then the cuts.
  std::array<Style, kMaxStyles> styles_;
  std::size_t styleCount_;
  std::unique_ptr<Coverage> coverage_;
  Box extent_;
  Box cutting_;
  Point lastTo_{};              // the end of the move last drawn, in extent_
  std::size_t bytes_ = 0;       // of path data
  std::size_t budgetStep_;      // the size of path data between coarsenings after the first
  std::size_t nextCoarsening_;  // the size of path data that next coarsens the coverage
};

}  // namespace pathwrangle
