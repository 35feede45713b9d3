#include "preview/ink_coverage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace pathwrangle {
namespace {

// The most cells a window holds (8 MB of bits): beyond it the cells double while they stay
// small enough to be set at all, and past that the window stops growing, and segments outside
// it are drawn.
constexpr std::int64_t kMaxCells = std::int64_t{1} << 26;

// Half a cell's diagonal, in cells: a cell whose centre lies within d - kHalfDiagonal of a
// segment lies wholly within d of it.
constexpr double kHalfDiagonal = 0.70710678118654757;

// Rounding in cell coordinates goes the safe way by this much: a cell is passed through when
// a segment comes this near, and set only when it lies this much inside the reach.
constexpr double kEpsilon = 1e-7;

// The floor of `v`, a number of cells, without a call.
std::int64_t floorOf(double v) {
  const auto truncated = static_cast<std::int64_t>(v);
  return static_cast<double>(truncated) > v ? truncated - 1 : truncated;
}

std::uint64_t bitsFrom(std::int64_t a, std::int64_t b) {  // columns a..b of one word, 0-63
  const std::uint64_t high = b == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (b + 1)) - 1;
  return high & ~((std::uint64_t{1} << a) - 1);
}

}  // namespace

// The cells of one window: set while other threads may look at them, so each word is read and
// written whole, as an atomic; and replaced, never moved, when the window grows or the cells
// double.
struct InkGrid {
  std::uint64_t id = 0;
  double inverse = 0.0;                                      // cells a millimetre
  std::int64_t left = 0, bottom = 0, width = 0, height = 0;  // in cells
  std::int64_t wordsAcross = 0;
  // In tiles of kTileRows rows of 64 cells, a cache line each, the tiles row by row and the
  // rows of a tile one after another: most segments are short, and cross few tiles where they
  // would cross a line of memory at each row. Bit n of a word is the column n of its 64.
  std::vector<std::uint64_t> bits;
  static constexpr std::int64_t kTileRows = 8;
  // A bit for each block of kBlock x kBlock cells, set when all of them are.
  std::int64_t blocksAcross = 0, blocksDown = 0, blockWords = 0;
  std::vector<std::uint64_t> blocks;

  static constexpr std::int64_t kBlock = 8;
  // The blocks of a word of cells: each a byte of it.
  static constexpr std::int64_t kBlocksAWord = 64 / kBlock;
  static_assert(kBlock == 8);

  static std::uint64_t load(const std::uint64_t& word) {
    return std::atomic_ref<const std::uint64_t>(word).load(std::memory_order_relaxed);
  }
  // Only the thread that inks sets bits: a load and a store set them.
  static void set(std::uint64_t& word, std::uint64_t mask) {
    std::atomic_ref<std::uint64_t>(word).store(load(word) | mask, std::memory_order_relaxed);
  }

  // Where word `w` (of 64 columns) of row `row` lies in bits.
  std::size_t at(std::int64_t row, std::int64_t w) const {
    return static_cast<std::size_t>((row / kTileRows * wordsAcross + w) * kTileRows +
                                    row % kTileRows);
  }
  // The words bits holds for a window of `height` rows, `across` words wide.
  static std::size_t wordsFor(std::int64_t across, std::int64_t height) {
    return static_cast<std::size_t>(across * ((height + kTileRows - 1) / kTileRows) * kTileRows);
  }

  // The cell column or row of a coordinate, as a fraction from the window's first cell.
  double column(double x) const { return x * inverse - static_cast<double>(left); }
  double row(double y) const { return y * inverse - static_cast<double>(bottom); }

  bool covers(double x0, double y0, double x1, double y1) const;
  bool coversBox(double x0, double y0, double x1, double y1) const;
  // True when the bits from column a to b of `row` of `words`, `across` words a row, are all
  // set; and the same of the cells.
  static bool rowSet(const std::vector<std::uint64_t>& words, std::int64_t across, std::int64_t row,
                     std::int64_t a, std::int64_t b);
  bool cellsSet(std::int64_t row, std::int64_t a, std::int64_t b) const;
  void setRow(std::int64_t row, std::int64_t a, std::int64_t b);
  // True when `rowSet` holds for every row of a grid `w` x `h` that the segment from
  // (c0, r0) to (c1, r1), in its cells, passes through, for the columns it passes.
  template <typename RowSet>
  static bool walk(double c0, double r0, double c1, double r1, std::int64_t w, std::int64_t h,
                   const RowSet& rowSet);
  // Sets the bits of the blocks from `from` to `to` of the row of blocks `by` that are full.
  void refreshBlocks(std::int64_t by, std::int64_t from, std::int64_t to);
  void refreshAllBlocks();
  // The grid of cells twice as large: a cell set where all four it is made of were.
  std::shared_ptr<InkGrid> halved() const;
};

namespace {

// A number for each grid made, the first 1: what a look's answers hold for.
std::uint64_t newGridId() {
  static std::atomic<std::uint64_t> made{0};
  return made.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

InkCoverage::InkCoverage() = default;
InkCoverage::~InkCoverage() = default;

InkCoverage::Look InkCoverage::look() const {
  Look look;
  const std::lock_guard<std::mutex> lock(published_);
  look.grid_ = grid_;
  return look;
}

void InkCoverage::replace(std::shared_ptr<InkGrid> grid, bool larger) {
  // A window that only grew holds every cell set before, set still: what a look at the grid
  // before found covered stays covered, so the number stays too.
  grid->id = larger || !grid_ ? newGridId() : grid_->id;
  gridId_ = grid->id;
  const std::lock_guard<std::mutex> lock(published_);
  grid_ = std::move(grid);
}

bool InkCoverage::Look::covers(double x0, double y0, double x1, double y1) const {
  return grid_ && grid_->covers(x0, y0, x1, y1);
}

bool InkCoverage::Look::coversBox(double x0, double y0, double x1, double y1) const {
  return grid_ && grid_->coversBox(x0, y0, x1, y1);
}

std::uint64_t InkCoverage::Look::grid() const { return grid_ ? grid_->id : 0; }

bool InkCoverage::covers(double x0, double y0, double x1, double y1) const {
  return grid_ && grid_->covers(x0, y0, x1, y1);
}

bool InkCoverage::coversBox(double x0, double y0, double x1, double y1) const {
  return grid_ && grid_->coversBox(x0, y0, x1, y1);
}

void InkCoverage::reach(double distance) {
  if (!(distance > reach_) || !std::isfinite(distance)) return;
  reach_ = distance;
  if (cell_ == 0.0) {
    cell_ = distance / 2.0;
    inverse_ = 1.0 / cell_;
    return;
  }
  int doublings = 0;
  while (cell_ * static_cast<double>(1 << doublings) < distance / 4.0 && doublings < 30) {
    ++doublings;
  }
  if (doublings == 0) return;
  if (!grid_) {
    cell_ *= static_cast<double>(1 << doublings);
    inverse_ = 1.0 / cell_;
    return;
  }
  rebuild(grid_->left, grid_->bottom, grid_->left + grid_->width, grid_->bottom + grid_->height,
          doublings);
}

bool InkGrid::rowSet(const std::vector<std::uint64_t>& words, std::int64_t across, std::int64_t row,
                     std::int64_t a, std::int64_t b) {
  const std::uint64_t* at = words.data() + row * across;
  for (std::int64_t w = a >> 6; w <= b >> 6; ++w) {
    const std::uint64_t mask = bitsFrom(w == a >> 6 ? a & 63 : 0, w == b >> 6 ? b & 63 : 63);
    if ((load(at[w]) & mask) != mask) return false;
  }
  return true;
}

bool InkGrid::cellsSet(std::int64_t row, std::int64_t a, std::int64_t b) const {
  for (std::int64_t w = a >> 6; w <= b >> 6; ++w) {
    const std::uint64_t mask = bitsFrom(w == a >> 6 ? a & 63 : 0, w == b >> 6 ? b & 63 : 63);
    if ((load(bits[at(row, w)]) & mask) != mask) return false;
  }
  return true;
}

void InkGrid::setRow(std::int64_t row, std::int64_t a, std::int64_t b) {
  for (std::int64_t w = a >> 6; w <= b >> 6; ++w) {
    set(bits[at(row, w)], bitsFrom(w == a >> 6 ? a & 63 : 0, w == b >> 6 ? b & 63 : 63));
  }
}

template <typename RowSet>
bool InkGrid::walk(double c0, double r0, double c1, double r1, std::int64_t width,
                   std::int64_t height, const RowSet& rowSet) {
  const double low = std::min(r0, r1) - kEpsilon, high = std::max(r0, r1) + kEpsilon;
  const double w = static_cast<double>(width), h = static_cast<double>(height);
  // Written so that a NaN fails too.
  if (!(low >= 0.0 && high < h && std::min(c0, c1) - kEpsilon >= 0.0 &&
        std::max(c0, c1) + kEpsilon < w)) {
    return false;
  }
  const auto first = static_cast<std::int64_t>(low), last = static_cast<std::int64_t>(high);
  const bool level = r1 == r0;
  const double slope = level ? 0.0 : (c1 - c0) / (r1 - r0);
  for (std::int64_t j = first; j <= last; ++j) {
    double xa, xb;
    if (level || first == last) {
      xa = std::min(c0, c1);
      xb = std::max(c0, c1);
    } else {
      const double ya = std::max(low, static_cast<double>(j));
      const double yb = std::min(high, static_cast<double>(j + 1));
      xa = c0 + (ya - r0) * slope;
      xb = c0 + (yb - r0) * slope;
      if (xa > xb) std::swap(xa, xb);
      xa = std::max(xa, std::min(c0, c1));
      xb = std::min(xb, std::max(c0, c1));
    }
    const auto a = static_cast<std::int64_t>(std::max(0.0, xa - kEpsilon));
    const auto b = static_cast<std::int64_t>(std::min(w - 1.0, xb + kEpsilon));
    if (!rowSet(j, a, b)) return false;
  }
  return true;
}

bool InkGrid::covers(double x0, double y0, double x1, double y1) const {
  const double c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
  // Through blocks of 8 x 8 cells all set first: in a dense job most segments end there.
  constexpr double kEighth = 1.0 / kBlock;
  if (walk(c0 * kEighth, r0 * kEighth, c1 * kEighth, r1 * kEighth, blocksAcross, blocksDown,
           [this](std::int64_t j, std::int64_t a, std::int64_t b) {
             return rowSet(blocks, blockWords, j, a, b);
           })) {
    return true;
  }
  return walk(c0, r0, c1, r1, width, height,
              [this](std::int64_t j, std::int64_t a, std::int64_t b) { return cellsSet(j, a, b); });
}

bool InkGrid::coversBox(double x0, double y0, double x1, double y1) const {
  constexpr double kEighth = 1.0 / kBlock;
  const double a = column(x0) * kEighth - kEpsilon, b = column(x1) * kEighth + kEpsilon;
  const double low = row(y0) * kEighth - kEpsilon, high = row(y1) * kEighth + kEpsilon;
  if (!(a >= 0.0 && low >= 0.0 && b < static_cast<double>(blocksAcross) &&
        high < static_cast<double>(blocksDown))) {
    return false;
  }
  for (auto j = static_cast<std::int64_t>(low); j <= static_cast<std::int64_t>(high); ++j) {
    if (!rowSet(blocks, blockWords, j, static_cast<std::int64_t>(a),
                static_cast<std::int64_t>(b))) {
      return false;
    }
  }
  return true;
}

void InkGrid::refreshBlocks(std::int64_t by, std::int64_t from, std::int64_t to) {
  const std::int64_t y = by * kBlock;
  if (y + kBlock > height) return;  // a row of blocks past the cells' last is never full
  // Blocks are bytes of the words of their rows: the rows' words, ANDed, have a byte of ones
  // for each block full, eight blocks a word.
  to = std::min(to, width / kBlock - 1);
  std::uint64_t* words = blocks.data() + by * blockWords;
  for (std::int64_t w = from / kBlocksAWord; w <= to / kBlocksAWord && from <= to; ++w) {
    std::uint64_t all = ~std::uint64_t{0};
    // A block's rows are a tile's: one line of memory.
    static_assert(kBlock == kTileRows);
    const std::uint64_t* tile = bits.data() + at(y, w);
    for (std::int64_t j = 0; j < kBlock && all != 0; ++j) all &= load(tile[j]);
    if (all == 0) continue;
    const std::int64_t low = std::max(from, w * kBlocksAWord);
    const std::int64_t high = std::min(to, w * kBlocksAWord + kBlocksAWord - 1);
    std::uint64_t full = 0;
    for (std::int64_t bx = low; bx <= high; ++bx) {
      if ((all >> (bx % kBlocksAWord * kBlock) & 0xFF) == 0xFF) {
        full |= std::uint64_t{1} << (bx & 63);
      }
    }
    if (full != 0 && (load(words[low >> 6]) & full) != full) set(words[low >> 6], full);
  }
}

void InkCoverage::ink(double x0, double y0, double x1, double y1, double slack) {
  if (cell_ == 0.0) return;
  const double r = (reach_ - slack) * inverse_ - kHalfDiagonal - kEpsilon;  // in cells
  if (!(r > 0.0) || !std::isfinite(x0 + y0 + x1 + y1)) return;
  {
    const double ax = std::floor(std::min(x0, x1) * inverse_ - r);
    const double bx = std::floor(std::max(x0, x1) * inverse_ + r);
    const double ay = std::floor(std::min(y0, y1) * inverse_ - r);
    const double by = std::floor(std::max(y0, y1) * inverse_ + r);
    constexpr double kFar = 1e15;
    if (!(std::fabs(ax) < kFar && std::fabs(bx) < kFar && std::fabs(ay) < kFar &&
          std::fabs(by) < kFar)) {
      return;
    }
    include(static_cast<std::int64_t>(ax), static_cast<std::int64_t>(ay),
            static_cast<std::int64_t>(bx), static_cast<std::int64_t>(by));
  }
  if (!grid_) return;  // a first window too large for any cells
  InkGrid& g = *grid_;
  const double c0 = g.column(x0), c1 = g.column(x1), r0 = g.row(y0), r1 = g.row(y1);
  const double dx = c1 - c0, dy = r1 - r0, lengthSquared = dx * dx + dy * dy;
  const double length = std::sqrt(lengthSquared);
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const auto first = std::max<std::int64_t>(0, floorOf(std::min(r0, r1) - r - 0.5) + 1);
  const auto last = std::min<std::int64_t>(g.height - 1, floorOf(std::max(r0, r1) + r - 0.5));
  // The band within r of the segment's line, and between the perpendiculars at its ends, as
  // intervals of a row that move along with it.
  const bool slanted = dy != 0.0, across = dx != 0.0;
  const double lineSlope = slanted ? dx / dy : 0.0;
  const double lineHalf = slanted ? r * length / std::fabs(dy) : 0.0;
  const double endSlope = across ? dy / dx : 0.0;
  const double endLength = across ? lengthSquared / dx : 0.0;
  constexpr std::int64_t kBlock = InkGrid::kBlock;
  std::int64_t blockRow = -1, blockFrom = 0, blockTo = 0;
  for (std::int64_t j = first; j <= last; ++j) {
    // The centres of the row within r of the segment: the row's line through the capsule
    // around it, which is convex, so its pieces make one interval.
    const double yc = static_cast<double>(j) + 0.5 - r0;  // from the start
    double lo = kNone, hi = -kNone;
    const auto disk = [&](double cx, double offset) {
      if (std::fabs(offset) > r) return;
      const double half = std::sqrt(r * r - offset * offset);
      lo = std::min(lo, cx - half);
      hi = std::max(hi, cx + half);
    };
    disk(c0, yc);
    disk(c1, yc - dy);
    if (lengthSquared > 0.0) {
      double sl = -kNone, sh = kNone;
      bool empty = false;
      if (slanted) {
        sl = yc * lineSlope - lineHalf;
        sh = yc * lineSlope + lineHalf;
      } else if (std::fabs(yc * dx) > r * length) {
        empty = true;
      }
      if (across) {
        double a = -yc * endSlope, b = endLength - yc * endSlope;
        if (a > b) std::swap(a, b);
        sl = std::max(sl, a);
        sh = std::min(sh, b);
      } else if (yc * dy < 0.0 || yc * dy > lengthSquared) {
        empty = true;
      }
      if (!empty && sl <= sh) {
        lo = std::min(lo, c0 + sl);
        hi = std::max(hi, c0 + sh);
      }
    }
    if (!(lo <= hi)) continue;
    const auto a = std::max<std::int64_t>(0, -floorOf(0.5 - lo));  // the ceiling of lo - 0.5
    const auto b = std::min<std::int64_t>(g.width - 1, floorOf(hi - 0.5));
    if (a > b) continue;
    g.setRow(j, a, b);
    // The blocks of a row of blocks are looked at again once its last row is set.
    if (j / kBlock != blockRow) {
      if (blockRow >= 0) g.refreshBlocks(blockRow, blockFrom / kBlock, blockTo / kBlock);
      blockRow = j / kBlock;
      blockFrom = a;
      blockTo = b;
    } else {
      blockFrom = std::min(blockFrom, a);
      blockTo = std::max(blockTo, b);
    }
  }
  if (blockRow >= 0) g.refreshBlocks(blockRow, blockFrom / kBlock, blockTo / kBlock);
}

void InkCoverage::include(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  for (;;) {
    const bool any = grid_ != nullptr;
    const std::int64_t left_ = any ? grid_->left : 0, bottom_ = any ? grid_->bottom : 0;
    const std::int64_t width_ = any ? grid_->width : 0, height_ = any ? grid_->height : 0;
    if (width_ > 0 && ax >= left_ && bx < left_ + width_ && ay >= bottom_ &&
        by < bottom_ + height_) {
      return;
    }
    std::int64_t left = ax, right = bx + 1, bottom = ay, top = by + 1;
    if (width_ > 0) {
      left = std::min(left, left_);
      right = std::max(right, left_ + width_);
      bottom = std::min(bottom, bottom_);
      top = std::max(top, bottom_ + height_);
    }
    // Grow by a quarter again beyond, so that a job drawn outwards grows the window rarely.
    const std::int64_t padX = std::max<std::int64_t>((right - left) / 4, 64);
    const std::int64_t padY = std::max<std::int64_t>((top - bottom) / 4, 64);
    if (width_ == 0 || left < left_) left -= padX;
    if (width_ == 0 || right > left_ + width_) right += padX;
    if (width_ == 0 || bottom < bottom_) bottom -= padY;
    if (width_ == 0 || top > bottom_ + height_) top += padY;
    const double cells = static_cast<double>(right - left) * static_cast<double>(top - bottom);
    if (cells <= static_cast<double>(kMaxCells)) {
      rebuild(left, bottom, right, top, 0);
      return;
    }
    // Larger cells, while they can still be set: else the window stays as it is. A larger
    // cell is set only where its four smaller ones were, which leaves fewer set.
    if (width_ == 0 || cell_ * 2.0 > reach_ / 2.5) return;
    rebuild(left_, bottom_, left_ + width_, bottom_ + height_, 1);
    ax >>= 1;
    ay >>= 1;
    bx >>= 1;
    by >>= 1;
  }
}

namespace {

// The bits 0, 2, 4... of `x` as bits 0 to 31.
std::uint64_t evenBits(std::uint64_t x) {
  x &= 0x5555555555555555u;
  x = (x | x >> 1) & 0x3333333333333333u;
  x = (x | x >> 2) & 0x0f0f0f0f0f0f0f0fu;
  x = (x | x >> 4) & 0x00ff00ff00ff00ffu;
  x = (x | x >> 8) & 0x0000ffff0000ffffu;
  return (x | x >> 16) & 0x00000000ffffffffu;
}

}  // namespace

std::shared_ptr<InkGrid> InkGrid::halved() const {
  auto made = std::make_shared<InkGrid>();
  InkGrid& h = *made;
  h.inverse = inverse / 2.0;
  h.left = left >> 1;
  h.bottom = bottom >> 1;
  h.width = ((left + width - 1) >> 1) - h.left + 1;
  h.height = ((bottom + height - 1) >> 1) - h.bottom + 1;
  h.wordsAcross = (h.width + 63) / 64;
  h.bits.assign(wordsFor(h.wordsAcross, h.height), 0);
  // A row of both old rows' bits, from an even column on: bit k the column 2 h.left + k.
  const int shift = static_cast<int>(left & 1);
  std::vector<std::uint64_t> both(static_cast<std::size_t>(2 * h.wordsAcross + 1), 0);
  for (std::int64_t j = 0; j < h.height; ++j) {
    const std::int64_t first = 2 * (h.bottom + j) - bottom;
    if (first < 0 || first + 1 >= height) continue;  // half outside: not all set
    std::fill(both.begin(), both.end(), 0);
    for (std::int64_t w = 0; w < wordsAcross; ++w) {
      const std::uint64_t word = load(bits[at(first, w)]) & load(bits[at(first + 1, w)]);
      both[static_cast<std::size_t>(w)] |= word << shift;
      if (shift != 0) both[static_cast<std::size_t>(w + 1)] |= word >> 63;
    }
    for (std::int64_t w = 0; w < h.wordsAcross; ++w) {
      const std::uint64_t low = both[static_cast<std::size_t>(2 * w)];
      const std::uint64_t high = both[static_cast<std::size_t>(2 * w + 1)];
      h.bits[h.at(j, w)] = evenBits(low & low >> 1) | evenBits(high & high >> 1) << 32;
    }
  }
  h.refreshAllBlocks();
  return made;
}

void InkGrid::refreshAllBlocks() {
  blocksAcross = (width + kBlock - 1) / kBlock;
  blocksDown = (height + kBlock - 1) / kBlock;
  blockWords = (blocksAcross + 63) / 64;
  blocks.assign(static_cast<std::size_t>(blockWords * blocksDown), 0);
  for (std::int64_t by = 0; by < blocksDown; ++by) refreshBlocks(by, 0, blocksAcross - 1);
}

void InkCoverage::rebuild(std::int64_t left, std::int64_t bottom, std::int64_t right,
                          std::int64_t top, int doublings) {
  std::shared_ptr<InkGrid> from = grid_;
  for (int i = 0; i < doublings; ++i) {
    from = from->halved();
    cell_ *= 2.0;
    inverse_ = 1.0 / cell_;
    from->inverse = inverse_;
    left >>= 1;
    bottom >>= 1;
    right = ((right - 1) >> 1) + 1;
    top = ((top - 1) >> 1) + 1;
  }
  if (doublings > 0 && left >= from->left && bottom >= from->bottom &&
      right <= from->left + from->width && top <= from->bottom + from->height) {
    replace(std::move(from), true);  // the window as it was, halved
    return;
  }
  auto made = std::make_shared<InkGrid>();
  InkGrid& g = *made;
  g.inverse = inverse_;
  g.left = left;
  g.bottom = bottom;
  g.width = right - left;
  g.height = top - bottom;
  g.wordsAcross = (g.width + 63) / 64;
  g.bits.assign(InkGrid::wordsFor(g.wordsAcross, g.height), 0);
  if (from) {
    // The same cells in a larger window: each old row goes in shifted, a word at a time.
    const std::int64_t shift = from->left - g.left;  // the window only grows
    const int bit = static_cast<int>(shift & 63);
    for (std::int64_t j = 0; j < from->height; ++j) {
      const std::int64_t row = j + from->bottom - g.bottom;
      for (std::int64_t w = 0; w < from->wordsAcross; ++w) {
        const std::uint64_t word = InkGrid::load(from->bits[from->at(j, w)]);
        const std::int64_t to = (shift >> 6) + w;
        g.bits[g.at(row, to)] |= word << bit;
        if (bit != 0 && to + 1 < g.wordsAcross) g.bits[g.at(row, to + 1)] |= word >> (64 - bit);
      }
    }
  }
  g.refreshAllBlocks();
  replace(std::move(made), doublings > 0);
}

}  // namespace pathwrangle
