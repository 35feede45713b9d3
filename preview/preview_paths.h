#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/motion.h"
#include "preview/ink_coverage.h"
#include "preview/machine_area.h"
#include "report/box.h"

namespace pathwrangle {

/// One toolpath of a top view as SVG path data, a path per style. The path shown has its
/// cutting and extruding moves solid, one colour per tool, and its rapids (and a printer's
/// moves that do not extrude) thin, dashed and grey; a path underneath another has both in
/// lighter greys. G17 arcs become SVG arcs of their true radius, arcs of other planes their XY
/// shape in chords.
///
/// Every move is drawn to within a pixel of the default view (see view_scale.h) of the
/// extent drawn so far, which is never larger than the picture's: moves of one style follow on
/// in one path; a point within half a pixel of the last one drawn is merged into it; a segment
/// that lies within three quarters of a pixel of ink its style has drawn already is left out,
/// which is what keeps millions of overlapping moves small; numbers are written to a quarter
/// of a pixel. Should the path data still grow past its budget, the pixel it is drawn to
/// doubles, and again after each sixteenth of it more.
///
/// It lies on cache lines of its own: paths are drawn on threads of their own, and a line that
/// two threads write by turns crosses between their cores at every write.
class alignas(64) PreviewPaths {
 public:
  enum class Layer { kShown, kUnderneath };
  /// Travel, a cut style for each of eight tool colours, travel and cuts that leave the
  /// machine's area, and the printer's routines.
  static constexpr std::size_t kMaxStyles = 12;
  /// The places of lines not evaluated that are marked, at most.
  static constexpr std::size_t kMaxMarks = 1000;

  /// `budget`: the size of path data past which the pixel drawn to doubles, and again after
  /// each sixteenth of it more.
  PreviewPaths(Layer layer, std::size_t budget);
  ~PreviewPaths();
  PreviewPaths(const PreviewPaths&) = delete;
  PreviewPaths& operator=(const PreviewPaths&) = delete;

  /// What another thread found of a move before it is drawn, against the picture as it stood
  /// then (see Look): draw() takes the answers that still hold, and finds the others itself,
  /// so that the picture is the same with or without them.
  struct Hint {
    std::uint64_t grid = 0;      ///< the ink grid of the move's style looked at; 0 for none
    double pixel = 0.0;          ///< the pixel drawn to that an arc's answers were found at
    bool covered = false;        ///< the line, or the boxes of the arc's pieces, lie within ink
    bool chordsCovered = false;  ///< the arc's chords lie within ink, and stray little enough
    bool endCovered = false;     ///< so does the line from the arc's circle to its end
    bool leaving = false;        ///< the move leaves the machine's area
    bool extremes = false;       ///< an arc with extremes, whose box is low to high
    Point low{};
    Point high{};
    double sweep = 0.0;  ///< an arc's sweep in radians, when `swept`
    bool swept = false;
    Point end{};  ///< where an arc's circle ends at `pixel`, when that is set
  };

  /// The picture as it stood, for threads other than the one that draws it.
  class Look {
   public:
    /// What drawing `move` will find, with `printing` as draw() takes it, answered as far as
    /// the ink looked at tells.
    Hint hint(const Move& move, bool printing, bool inches) const;
    /// True when the file had had E words.
    bool printing() const { return printing_; }

   private:
    friend class PreviewPaths;
    Layer layer_ = Layer::kShown;
    double pixel_ = 0.0;
    bool printing_ = false;
    std::optional<MachineArea> area_;  // a copy: the picture's lies beside what its drawing writes
    std::array<InkCoverage::Look, kMaxStyles> ink_;
    mutable std::vector<std::array<double, 2>> chordEnds_;
  };
  /// The picture as it stands, from any thread.
  Look look() const;

  /// Draws `move`; `printing` tells whether the file has had E words so far, which makes its
  /// moves that do not extrude travel; `inches`, whether its line is in inches, which the
  /// limits of the machine's area without a unit are in. `hint`, if given, is what a look
  /// found of the move.
  void draw(const Move& move, bool printing, bool inches = false, const Hint* hint = nullptr);

  /// Draws the moves that leave `area` from now on in the warning colour, and the area in the
  /// picture; for the path shown.
  void setArea(const WithinBox& area) { area_.emplace(area); }
  const std::optional<MachineArea>& area() const { return area_; }
  /// True when a move drawn left the area.
  bool left() const { return left_; }

  /// Counts a line that could not be evaluated (parameters, expressions) and marks where the
  /// machine stood when it came: the end of the last move drawn, or the origin.
  void unevaluated();

  /// Tells the units the file's lines used, for the size of the box.
  void setUnits(bool inches, bool millimetres) {
    inches_ = inches;
    millimetres_ = millimetres;
  }
  bool inches() const { return inches_; }
  bool millimetres() const { return millimetres_; }

  /// A style's path as the picture draws it.
  struct Path {
    const std::string* data;  ///< the path data, Y downwards
    const char* colour;
    double strokePixels;  ///< the stroke's width in pixels of the view
    bool dashed;
    int tool;      ///< the number of the first tool that cut in it, or -1 for travel
    bool leaving;  ///< its moves leave the machine's area
    bool routine = false;  ///< the moves of the printer's routines, which stay as written
  };
  /// The paths that hold anything, in the order they are drawn: travel under the cuts.
  std::vector<Path> paths() const;
  /// The extent of everything drawn.
  const Box& extent() const { return extent_; }
  /// The extent of the cutting moves drawn (those of the path shown), the printer's routines
  /// left out.
  const Box& cutting() const { return cutting_; }
  /// The places marked for lines not evaluated, X and Y, and the number of such lines.
  const std::vector<std::array<double, 2>>& marks() const { return marks_; }
  std::uint64_t unevaluatedLines() const { return unevaluated_; }
  /// True when the file has had E words: its solid moves extrude, the dashed ones travel.
  bool printing() const { return printing_; }
  /// The pixels of the default view that moves are drawn to: 1 unless the budget loosened it.
  double loosening() const { return loosening_; }

 private:
  struct Style {
    std::string d;  // the path data
    bool penValid = false;
    double penX = 0.0;
    double penY = 0.0;
    int tool = -1;
    std::size_t dotEnd = 0;     // where the path data ends after a dot's "h0"
    std::int64_t writtenX = 0;  // the last place written, in units of 10^-4 mm, Y downwards
    std::int64_t writtenY = 0;
    char last = 0;  // the last command's letter
    bool pendingSeparator = false;
    double reached = 0.0;  // the largest finite reach asked of coverage
    InkCoverage coverage;
  };
  // The style a move is drawn in.
  static int styleOf(Layer layer, const Move& move, bool printing, bool leaving);
  // The pixel of the default view of the extent drawn so far.
  double pixel();
  // Tells looks the pixel moves are drawn to.
  void publish(double drawn);
  // Has `*s`, of style `style`, reach as far as its strokes at the pixel `drawn`.
  void reachFor(Style* s, int style, double drawn);
  // `extremes` are the arc's, when found; else `hint` has their box, or none.
  void add(int style, const Move& move, const ArcExtremes* extremes, const Hint* hint);
  // `sweep` is the arc's in radians.
  void arc(Style* s, const Move& move, const ArcExtremes* extremes, const Hint* hint, double sweep,
           double pixel);
  // Draws a G17 arc's circle from the move's start to `end`, or leaves it out where covered.
  void circle(Style* s, const Move& move, const Point& end, double sweep, double strays,
              double pixel);
  // Draws a segment, unless it merges into the last point or `covered` (known to lie within
  // ink) or found so.
  void segment(Style* s, double x0, double y0, double x1, double y1, double pixel,
               bool covered = false);
  // Writes an absolute move to (x, y); the letter of a command, if not the last one's; the
  // place a relative command goes to, the first of its numbers after its letter when `first`;
  // and takes back a dot's "h0" for a line or arc that follows on from it.
  static void moveTo(Style* s, double x, double y, int decimals);
  static void command(Style* s, char letter);
  static void to(Style* s, double x, double y, int decimals, bool first);
  static void undoDot(Style* s);
  // Counts `bytes` more of path data, and loosens the pixel drawn to past each budget step.
  void grew(std::size_t bytes);

  Layer layer_;
  // In the object, not on the heap beside what other threads write: travel, then the cuts.
  std::array<Style, kMaxStyles> styles_;
  std::size_t styleCount_;
  Box extent_;
  Box seen_;  // the extent when pixel_ was found
  double pixel_ = 0.0;
  Box cutting_;
  Point lastTo_{};                                // the end of the move last drawn, in extent_
  std::vector<std::array<double, 2>> chordEnds_;  // an arc's, reused
  std::vector<std::array<double, 2>> marks_;
  std::uint64_t unevaluated_ = 0;
  bool printing_ = false;
  bool inches_ = false;
  bool millimetres_ = false;
  double loosening_ = 1.0;
  std::atomic<double> drawnPixel_{0.0};  // the pixel moves were last drawn to, for looks
  double published_ = 0.0;               // drawnPixel_ as this thread set it
  std::atomic<bool> printingSeen_{false};
  std::optional<MachineArea> area_;
  bool left_ = false;
  std::size_t bytes_ = 0;      // of path data
  std::size_t budgetStep_;     // the size of path data between loosenings after the first
  std::size_t nextLoosening_;  // the size of path data that next loosens the pixel
};

}  // namespace pathwrangle
