// The ink of a picture's style: a segment it says is covered must lie within its reach of
// segments inked, and a segment inked is covered, while the cells grow in number and in size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "preview/ink_coverage.h"

namespace pathwrangle {
namespace {

using Segment = std::array<double, 4>;

double distanceToSegment(double px, double py, const Segment& s) {
  const double dx = s[2] - s[0], dy = s[3] - s[1];
  const double length = dx * dx + dy * dy;
  const double t =
      length > 0.0 ? std::clamp(((px - s[0]) * dx + (py - s[1]) * dy) / length, 0.0, 1.0) : 0.0;
  return std::hypot(px - (s[0] + t * dx), py - (s[1] + t * dy));
}

// The farthest that a point of `query` lies from the segments inked, sampled finely.
double farthestFromInk(const Segment& query, const std::vector<Segment>& inked, double step) {
  const double length = std::hypot(query[2] - query[0], query[3] - query[1]);
  const int samples = 1 + static_cast<int>(length / step);
  double farthest = 0.0;
  for (int i = 0; i <= samples; ++i) {
    const double t = static_cast<double>(i) / samples;
    const double px = query[0] + t * (query[2] - query[0]),
                 py = query[1] + t * (query[3] - query[1]);
    double nearest = INFINITY;
    for (const Segment& s : inked) nearest = std::min(nearest, distanceToSegment(px, py, s));
    farthest = std::max(farthest, nearest);
  }
  return farthest;
}

TEST(InkCoverage, CoversOnlyWhatLiesWithinReachOfInkAsTheCellsGrowAndMove) {
  std::mt19937 random(5);
  // Short strokes in a small area, with now and then one far out that grows the window, and
  // a reach that grows, which doubles the cells.
  std::uniform_real_distribution<double> place(0.0, 3.0), stroke(-0.4, 0.4), far(-40.0, 40.0);
  InkCoverage ink;
  std::vector<Segment> inked;
  double reach = 0.05;
  int covered = 0;
  std::size_t sinceReach = 0;  // the first segment inked at the reach as it is
  for (int i = 0; i < 3000; ++i) {
    if (i % 500 == 499) {
      reach *= 1.7;
      sinceReach = inked.size();
    }
    ink.reach(reach);
    const double x = i % 400 == 200 ? far(random) : place(random);
    const double y = i % 400 == 200 ? far(random) : place(random);
    const Segment s{x, y, x + stroke(random), y + stroke(random)};
    ink.ink(s[0], s[1], s[2], s[3], 0.0);
    inked.push_back(s);
    ASSERT_TRUE(ink.covers(s[0], s[1], s[2], s[3])) << "the segment just inked, at " << i;
    if (i % 400 == 200) {
      // A window grown keeps the cells set: what was covered at this reach still is.
      for (std::size_t k = sinceReach; k < inked.size(); ++k) {
        const Segment& t = inked[k];
        ASSERT_TRUE(ink.covers(t[0], t[1], t[2], t[3])) << "segment " << k << ", at " << i;
      }
    }
    const InkCoverage::Look look = ink.look();
    ASSERT_EQ(look.grid(), ink.grid());
    for (int q = 0; q < 3; ++q) {
      const double qx = place(random), qy = place(random);
      const Segment query{qx, qy, qx + stroke(random), qy + stroke(random)};
      const bool says = ink.covers(query[0], query[1], query[2], query[3]);
      ASSERT_EQ(look.covers(query[0], query[1], query[2], query[3]), says) << "at " << i;
      if (!says || i % 4 != 0) continue;
      ++covered;
      ASSERT_LE(farthestFromInk(query, inked, reach / 10.0), reach * (1.0 + 1e-6)) << "at " << i;
    }
    // A box the blocks say is inked lies within reach too: its corners and middle.
    const double bx = place(random), by = place(random);
    if (i % 4 == 0 && ink.coversBox(bx, by, bx + 0.2, by + 0.1)) {
      for (const Segment& edge :
           {Segment{bx, by, bx + 0.2, by}, Segment{bx, by + 0.1, bx + 0.2, by + 0.1},
            Segment{bx, by + 0.05, bx + 0.2, by + 0.05}}) {
        ASSERT_LE(farthestFromInk(edge, inked, reach / 10.0), reach * (1.0 + 1e-6)) << "at " << i;
      }
    }
  }
  // The area fills: most queries late in the run are covered, so the check above was made.
  EXPECT_GT(covered, 300);
}

// Answers found at a grid hold while its number stays: a window grown around the cells keeps
// it, and keeps them set; cells made larger, of which fewer are set, take a new one.
TEST(InkCoverage, KeepsTheGridNumberWhileOnlyTheWindowGrows) {
  InkCoverage ink;
  ink.reach(0.1);
  for (int row = 0; row < 10; ++row) ink.ink(0.0, row * 0.05, 5.0, row * 0.05, 0.0);
  const InkCoverage::Look before = ink.look();
  const std::uint64_t grid = ink.grid();
  ASSERT_NE(grid, 0u);
  ASSERT_TRUE(before.covers(0.5, 0.2, 4.5, 0.25));
  // Far out on every side, each past the window grown by the one before.
  for (const double far : {30.0, -60.0, 120.0, -120.0}) {
    ink.ink(far, far, far + 0.3, far, 0.0);
    EXPECT_EQ(ink.grid(), grid) << "grown to " << far;
    EXPECT_TRUE(ink.covers(0.5, 0.2, 4.5, 0.25)) << "grown to " << far;
    EXPECT_TRUE(ink.covers(far, far, far + 0.3, far)) << "grown to " << far;
  }
  EXPECT_EQ(before.grid(), grid);
  EXPECT_EQ(ink.look().grid(), grid);
  ink.reach(0.4);
  EXPECT_NE(ink.grid(), grid);
  EXPECT_NE(ink.look().grid(), grid);
}

TEST(InkCoverage, SegmentsBesideTheInkAreNotCovered) {
  InkCoverage ink;
  ink.reach(0.1);
  // A long slanted stroke, and long rows of ink across the window's height, which cross
  // the grid's tiles and words.
  ink.ink(0.0, 0.0, 30.0, 17.0, 0.0);
  for (int row = 0; row < 40; ++row) ink.ink(-5.0, row * 0.05, 35.0, row * 0.05, 0.0);
  EXPECT_TRUE(ink.covers(1.0, 0.5, 34.0, 1.9));
  EXPECT_TRUE(ink.covers(3.0, 3.0 * 17.0 / 30.0, 25.0, 25.0 * 17.0 / 30.0));
  // A reach and a little beyond the last row, and beside the slanted stroke.
  EXPECT_FALSE(ink.covers(1.0, 1.95 + 0.11, 34.0, 1.95 + 0.11));
  EXPECT_FALSE(ink.covers(20.0, 20.0 * 17.0 / 30.0 + 0.13, 25.0, 25.0 * 17.0 / 30.0 + 0.13));
  // Larger cells keep what their four smaller ones all had.
  ink.reach(0.4);
  EXPECT_TRUE(ink.covers(1.0, 0.5, 34.0, 1.5));
  EXPECT_FALSE(ink.covers(1.0, 3.0, 34.0, 3.0));
}

// Squares of ink whose edges fall at each row and column of an 8 x 8 block of cells, and at
// places within a cell: the blocks well inside are found full, and nothing beyond the reach
// of an edge is covered, whole cells or blocks.
TEST(InkCoverage, FindsFullBlocksInsideAndNothingBeyondTheEdges) {
  constexpr double kReach = 0.1, kCell = kReach / 2.0, kSide = 2.0, kRow = 0.04;
  InkCoverage ink;
  ink.reach(kReach);
  struct Patch {
    double x, y;
  };
  std::vector<Patch> patches;
  for (int k = 0; k < 16; ++k) {
    patches.push_back({5.0 * k + (k % 8) * kCell + 0.013 * (k / 8 + 1),
                       (k * 3 % 8) * kCell + 0.029 * (k / 8 + 1)});
  }
  for (const Patch& p : patches) {
    for (double y = p.y; y <= p.y + kSide + 1e-9; y += kRow) ink.ink(p.x, y, p.x + kSide, y, 0.0);
  }
  for (std::size_t k = 0; k < patches.size(); ++k) {
    const Patch& p = patches[k];
    EXPECT_TRUE(ink.coversBox(p.x + 0.6, p.y + 0.6, p.x + 1.4, p.y + 1.4)) << "patch " << k;
    EXPECT_TRUE(ink.covers(p.x, p.y + 1.0, p.x + kSide, p.y + 1.0)) << "patch " << k;
    // Beyond each edge by more than the reach: to the right, left, top and bottom.
    for (const double d : {0.11, 0.15, 0.2, 0.3, 0.45}) {
      const double right = p.x + kSide + d, left = p.x - d, top = p.y + kSide + d, bottom = p.y - d;
      const std::string where = "patch " + std::to_string(k) + ", " + std::to_string(d) + " out";
      EXPECT_FALSE(ink.coversBox(right, p.y + 0.5, right + 0.01, p.y + 1.5)) << where;
      EXPECT_FALSE(ink.coversBox(left - 0.01, p.y + 0.5, left, p.y + 1.5)) << where;
      EXPECT_FALSE(ink.coversBox(p.x + 0.5, top, p.x + 1.5, top + 0.01)) << where;
      EXPECT_FALSE(ink.coversBox(p.x + 0.5, bottom - 0.01, p.x + 1.5, bottom)) << where;
      EXPECT_FALSE(ink.covers(right, p.y + 0.5, right, p.y + 1.5)) << where;
      EXPECT_FALSE(ink.covers(p.x + 0.5, bottom, p.x + 1.5, bottom)) << where;
    }
  }
}

// Cells that double when the reach has grown to just past four of them: a large cell is set
// only where its four small ones were, which lay within the reach before, so nothing past the
// new reach is covered.
TEST(InkCoverage, DoubledCellsCoverNothingPastTheReach) {
  for (const double offset : {0.0, 0.013, 0.029, 0.047}) {
    InkCoverage ink;
    ink.reach(0.1);     // cells of 0.05
    ink.reach(0.1999);  // still 0.05: just under four of them
    const double x = offset, y = 2.0 * offset;
    for (double row = y; row <= y + 2.0 + 1e-9; row += 0.04) ink.ink(x, row, x + 2.0, row, 0.0);
    ink.reach(0.2001);  // cells of 0.1
    EXPECT_TRUE(ink.covers(x, y + 1.0, x + 2.0, y + 1.0)) << offset;
    for (const double d : {0.205, 0.22, 0.24, 0.26}) {
      EXPECT_FALSE(ink.covers(x + 2.0 + d, y, x + 2.0 + d, y + 2.0)) << offset << " " << d;
      EXPECT_FALSE(ink.covers(x, y + 2.0 + d, x + 2.0, y + 2.0 + d)) << offset << " " << d;
      EXPECT_FALSE(ink.covers(x - d, y, x - d, y + 2.0)) << offset << " " << d;
      EXPECT_FALSE(ink.covers(x, y - d, x + 2.0, y - d)) << offset << " " << d;
    }
  }
}

}  // namespace
}  // namespace pathwrangle
