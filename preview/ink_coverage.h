#pragma once

#include <cstdint>
#include <vector>

namespace pathwrangle {

/// Where one style of a picture has ink near enough to stand for more: a grid of cells, each
/// set only once the whole of it lies within a set distance of a segment drawn, so that a
/// segment whose every cell is set lies within that distance of drawn ink, wherever in its
/// cells it runs. The cells are a quarter to a half of the distance across, which grows with the
/// job: they double then, a large cell set only where its four small ones were.
class InkCoverage {
 public:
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

 private:
  // The cell column or row of a coordinate, as a fraction from the window's first cell.
  double column(double x) const { return x * inverse_ - static_cast<double>(left_); }
  double row(double y) const { return y * inverse_ - static_cast<double>(bottom_); }
  // Grows the window to hold the cells from (ax, ay) to (bx, by), absolute cell numbers.
  void include(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by);
  // Doubles the cells `doublings` times, and then moves the set cells into the window
  // [left, right) x [bottom, top) of the cells as they were, halved as often: a window that
  // only grows.
  void rebuild(std::int64_t left, std::int64_t bottom, std::int64_t right, std::int64_t top,
               int doublings);
  // True when the bits from column a to b of `row` of `bits`, `across` words a row, are all
  // set.
  static bool rowSet(const std::vector<std::uint64_t>& bits, std::int64_t across, std::int64_t row,
                     std::int64_t a, std::int64_t b);
  void setRow(std::int64_t row, std::int64_t a, std::int64_t b);
  // True when `rowSet` holds for every row of a grid `width` x `height` that the segment from
  // (c0, r0) to (c1, r1), in its cells, passes through, for the columns it passes.
  template <typename RowSet>
  static bool walk(double c0, double r0, double c1, double r1, std::int64_t width,
                   std::int64_t height, const RowSet& rowSet);
  // Doubles the cells: a cell set where all four it is made of were.
  void halve();
  void refreshAllBlocks();
  bool blockFull(std::int64_t bx, std::int64_t by) const;
  // Sets the bits of the blocks from `from` to `to` of the row of blocks `by` that are full.
  void refreshBlocks(std::int64_t by, std::int64_t from, std::int64_t to);

  static constexpr std::int64_t kBlock = 8;

  double reach_ = 0.0;
  double cell_ = 0.0;  // millimetres; 0 before the first reach
  double inverse_ = 0.0;
  std::int64_t left_ = 0, bottom_ = 0, width_ = 0, height_ = 0;  // in cells
  std::int64_t wordsAcross_ = 0;
  std::vector<std::uint64_t> bits_;  // row by row, bit n of a word the column n of its 64
  // A bit for each block of kBlock x kBlock cells, set when all of them are.
  std::int64_t blocksAcross_ = 0, blocksDown_ = 0, blockWords_ = 0;
  std::vector<std::uint64_t> blocks_;
};

}  // namespace pathwrangle
