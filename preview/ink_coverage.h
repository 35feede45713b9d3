#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pathwrangle {

struct InkGrid;

/// Where one style of a picture has ink near enough to stand for more: a grid of cells, each
/// set only once the whole of it lies within a set distance of a segment drawn, so that a
/// segment whose every cell is set lies within that distance of drawn ink, wherever in its
/// cells it runs. The cells are a quarter to a half of the distance across, which grows with the
/// job: they double then, a large cell set only where its four small ones were.
class InkCoverage {
 public:
  /// The cells as they stand, for a thread other than the one that inks them: its answers
  /// are those of covers() and coversBox() at some moment since look() was called. Cells are
  /// only ever set while their size stays, so a segment a look covers is covered for as long
  /// as grid() is the look's.
  class Look {
   public:
    bool covers(double x0, double y0, double x1, double y1) const;
    bool coversBox(double x0, double y0, double x1, double y1) const;
    /// The grid looked at; 0 for none.
    std::uint64_t grid() const;

   private:
    friend class InkCoverage;
    std::shared_ptr<const InkGrid> grid_;
  };

  InkCoverage();
  ~InkCoverage();
  InkCoverage(const InkCoverage&) = delete;
  InkCoverage& operator=(const InkCoverage&) = delete;

  /// Sets the distance (millimetres) that ink reaches from now on; it never shrinks.
  void reach(double distance);

  /// True when every cell that the segment from (x0, y0) to (x1, y1) passes through is set.
  bool covers(double x0, double y0, double x1, double y1) const;

  /// True when every cell of the box from (x0, y0) to (x1, y1) is set, by blocks of cells:
  /// false may also mean that some block is not set whole.
  bool coversBox(double x0, double y0, double x1, double y1) const;

  /// Sets the cells that lie wholly within the reach, less `slack`, of the segment drawn from
  /// (x0, y0) to (x1, y1).
  void ink(double x0, double y0, double x1, double y1, double slack);

  /// The grid the cells are in now: a number that changes whenever the cells are made
  /// larger, and that a window grown around the same cells keeps.
  std::uint64_t grid() const { return gridId_; }
  /// The cells as they stand, from any thread.
  Look look() const;

 private:
  // Grows the window to hold the cells from (ax, ay) to (bx, by), absolute cell numbers.
  void include(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by);
  // Doubles the cells `doublings` times, and then moves the set cells into the window
  // [left, right) x [bottom, top) of the cells as they were, halved as often: a window that
  // only grows. The cells go to a new grid.
  void rebuild(std::int64_t left, std::int64_t bottom, std::int64_t right, std::int64_t top,
               int doublings);
  // Makes `grid` the one the cells are in, for looks too; `larger` when its cells are larger
  // than the grid's before, which leaves fewer of them set.
  void replace(std::shared_ptr<InkGrid> grid, bool larger);

  double reach_ = 0.0;
  double cell_ = 0.0;  // millimetres; 0 before the first reach
  double inverse_ = 0.0;
  std::shared_ptr<InkGrid> grid_;  // none before the first ink
  std::uint64_t gridId_ = 0;       // grid_'s, asked for at every segment drawn
  mutable std::mutex published_;   // guards looks at grid_ against its replacement
};

}  // namespace pathwrangle
