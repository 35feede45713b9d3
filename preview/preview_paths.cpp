#include "preview/preview_paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "preview/svg_numbers.h"

namespace pathwrangle {
namespace {

// The styles: travel first, then the cuts, of one tool colour each for the path shown.
constexpr int kTravel = 0;
constexpr int kFirstCut = 1;
constexpr const char* kToolColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                        "#9467bd", "#8c564b", "#e377c2", "#17becf"};
constexpr int kColours = 8;
static_assert(kFirstCut + kColours <= PreviewPaths::kMaxStyles);

// Points farther than this from the origin (a thousand kilometres), or not finite, are no
// place a machine goes: moves to them are not drawn.
constexpr double kFarthest = 1e9;

bool drawable(const Point& p) {
  return std::fabs(p[0]) <= kFarthest && std::fabs(p[1]) <= kFarthest;
}

// An arc move whose circle lies within reach; others are drawn as their chord.
bool drawableArc(const Move& move) {
  const ArcPath& arc = move.arc;
  return move.kind == Move::Kind::kArc && arc.radius <= kFarthest &&
         std::fabs(arc.centreA) <= kFarthest && std::fabs(arc.centreB) <= kFarthest;
}
// Cells across the coverage grid at most: a cell is then at least 1/1024 of the window, which
// holds the path with room to grow, and the pixel for merging points, half a cell, at least
// 1/2048 of it: about a pixel of a 2,000-pixel view of a path that fills the window.
constexpr std::int64_t kMaxCells = 1024;

}  // namespace

// Which grid cells each style has drawn through, over a window that grows with the job and
// whose cells double in size when it would grow past kMaxCells, or when asked to. The bits go
// by blocks of 8 x 8 cells, one 64-bit word each, so that a dense job's moves through blocks
// drawn full are told apart by a word or two, without a walk along them.
class alignas(64) PreviewPaths::Coverage {
 public:
  double cell() const { return cell_; }

  // Decimals enough to tell cells apart, for the path data.
  int decimals() const { return decimals_; }

  // True when every block that the box from (x0, y0) to (x1, y1) touches is drawn full for
  // `style`: nothing within it can be new.
  bool covered(int style, double x0, double y0, double x1, double y1) const {
    const std::vector<std::uint64_t>& bits = bits_[static_cast<std::size_t>(style)];
    if (bits.empty()) return false;
    const std::int64_t ax = cellOf(std::min(x0, x1)), bx = cellOf(std::max(x0, x1));
    const std::int64_t ay = cellOf(std::min(y0, y1)), by = cellOf(std::max(y0, y1));
    if (!inside(ax, ay) || !inside(bx, by)) return false;
    const std::int64_t left = (ax - left_) >> 3, right = (bx - left_) >> 3;
    const std::int64_t bottom = (ay - bottom_) >> 3, top = (by - bottom_) >> 3;
    if ((right - left + 1) * (top - bottom + 1) > 16) return false;  // long: walked instead
    for (std::int64_t y = bottom; y <= top; ++y) {
      for (std::int64_t x = left; x <= right; ++x) {
        if (bits[static_cast<std::size_t>(y * blocksAcross_ + x)] != ~std::uint64_t{0}) {
          return false;
        }
      }
    }
    return true;
  }

  // Marks the cells of a short walk from cell (x0, y0) to (x1, y1) of the window, by
  // Bresenham's steps; true when any was new.
  bool walk(std::uint64_t* bits, std::int64_t x0, std::int64_t y0, std::int64_t x1,
            std::int64_t y1) const {
    const std::int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x1 > x0 ? 1 : -1;
    const std::int64_t dy = y1 > y0 ? y0 - y1 : y1 - y0, sy = y1 > y0 ? 1 : -1;
    std::int64_t error = dx + dy;
    std::uint64_t fresh = 0;
    for (;;) {
      std::uint64_t flag;
      std::uint64_t& word = bits[wordOf(x0, y0, &flag)];
      fresh |= ~word & flag;
      word |= flag;
      if (x0 == x1 && y0 == y1) break;
      const std::int64_t twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
    return fresh != 0;
  }

  // True when the block of the point (x, y) is drawn full for `style`.
  bool full(int style, double x, double y) const {
    const std::vector<std::uint64_t>& bits = bits_[static_cast<std::size_t>(style)];
    const std::int64_t cx = cellOf(x), cy = cellOf(y);
    if (bits.empty() || !inside(cx, cy)) return false;
    std::uint64_t flag;
    return bits[wordOf(cx - left_, cy - bottom_, &flag)] == ~std::uint64_t{0};
  }

  // Marks the cells from (x0, y0) to (x1, y1) for `style`; true when any was new.
  bool mark(int style, double x0, double y0, double x1, double y1) {
    std::int64_t ax = cellOf(x0), ay = cellOf(y0), bx = cellOf(x1), by = cellOf(y1);
    if (!inside(ax, ay) || !inside(bx, by)) {
      include(ax, ay);
      include(bx, by);
      ax = cellOf(x0), ay = cellOf(y0), bx = cellOf(x1), by = cellOf(y1);
    }
    std::vector<std::uint64_t>& styleBits = bits_[static_cast<std::size_t>(style)];
    // A style's bits are made when it first draws: most jobs use few of the styles.
    if (styleBits.empty()) styleBits.assign(words(), 0);
    std::uint64_t* bits = styleBits.data();
    const std::int64_t dx = bx - ax, dy = by - ay;
    const std::int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (steps <= 16) return walk(bits, ax - left_, ay - bottom_, bx - left_, by - bottom_);
    // Cell by cell along the longer axis, the other in 32.32 fixed point.
    std::int64_t stepX = 0, stepY = 0;
    if (steps > 0) {
      const double perStep =
          static_cast<double>(std::int64_t{1} << 32) / static_cast<double>(steps);
      stepX = static_cast<std::int64_t>(static_cast<double>(dx) * perStep);
      stepY = static_cast<std::int64_t>(static_cast<double>(dy) * perStep);
    }
    std::int64_t fx = ((ax - left_) << 32) + (std::int64_t{1} << 31);
    std::int64_t fy = ((ay - bottom_) << 32) + (std::int64_t{1} << 31);
    {
      // A long segment through blocks drawn full, looked at every four cells, is nothing new.
      bool covered = true;
      for (std::int64_t i = 0; i <= steps && covered; i += 4) {
        std::uint64_t flag;
        covered = bits[wordOf((fx + i * stepX) >> 32, (fy + i * stepY) >> 32, &flag)] ==
                  ~std::uint64_t{0};
      }
      std::uint64_t flag;
      if (covered && bits[wordOf((fx + steps * stepX) >> 32, (fy + steps * stepY) >> 32, &flag)] ==
                         ~std::uint64_t{0}) {
        return false;
      }
    }
    std::uint64_t fresh = 0;
    for (std::int64_t i = 0; i <= steps; ++i, fx += stepX, fy += stepY) {
      std::uint64_t flag;
      std::uint64_t& word = bits[wordOf(fx >> 32, fy >> 32, &flag)];
      fresh |= ~word & flag;
      word |= flag;
    }
    return fresh != 0;
  }

  void coarsen() { rebuild(left_, bottom_, left_ + width_, bottom_ + height_, 1); }

 private:
  std::int64_t cellOf(double v) const {
    const double scaled = v * inverse_;
    auto cell = static_cast<std::int64_t>(scaled);
    return static_cast<double>(cell) > scaled ? cell - 1 : cell;  // floor, without a call
  }

  bool inside(std::int64_t cx, std::int64_t cy) const {
    return cx >= left_ && cx < left_ + width_ && cy >= bottom_ && cy < bottom_ + height_;
  }

  // The word of the cell (x, y) of the window, with the cell's bit in `*flag`.
  std::size_t wordOf(std::int64_t x, std::int64_t y, std::uint64_t* flag) const {
    *flag = std::uint64_t{1} << ((y & 7) << 3 | (x & 7));
    return static_cast<std::size_t>((y >> 3) * blocksAcross_ + (x >> 3));
  }

  void include(std::int64_t cx, std::int64_t cy) {
    if (width_ > 0 && inside(cx, cy)) return;
    if (width_ == 0) {
      rebuild(cx, cy, cx + 1, cy + 1, 0);
      return;
    }
    // Grow by half again beyond the point, so that a job drawn outwards grows the grid rarely.
    const std::int64_t left = std::min(left_, cx), right = std::max(left_ + width_, cx + 1);
    const std::int64_t bottom = std::min(bottom_, cy), top = std::max(bottom_ + height_, cy + 1);
    const std::int64_t padX = (right - left) / 2 + 1, padY = (top - bottom) / 2 + 1;
    rebuild(cx < left_ ? left - padX : left, cy < bottom_ ? bottom - padY : bottom,
            cx >= left_ + width_ ? right + padX : right, cy >= bottom_ + height_ ? top + padY : top,
            0);
  }

  // Moves the bits to the window [left, right) x [bottom, top) of the present cells, with the
  // cells doubled `doublings` times and then as often as the window needs to fit kMaxCells.
  void rebuild(std::int64_t left, std::int64_t bottom, std::int64_t right, std::int64_t top,
               int doublings) {
    int shift = doublings;
    while (((right - 1) >> shift) - (left >> shift) + 1 > kMaxCells ||
           ((top - 1) >> shift) - (bottom >> shift) + 1 > kMaxCells) {
      ++shift;
    }
    const std::int64_t newLeft = left >> shift, newBottom = bottom >> shift;
    const std::int64_t newWidth = ((right - 1) >> shift) - newLeft + 1;
    const std::int64_t newHeight = ((top - 1) >> shift) - newBottom + 1;
    const std::int64_t newAcross = (newWidth + 7) / 8;
    const auto newWords = static_cast<std::size_t>(newAcross * ((newHeight + 7) / 8));
    for (std::vector<std::uint64_t>& bits : bits_) {
      if (bits.empty()) continue;
      std::vector<std::uint64_t> moved(newWords, 0);
      for (std::size_t w = 0; w < bits.size(); ++w) {
        const auto blockX = static_cast<std::int64_t>(w) % blocksAcross_ * 8;
        const auto blockY = static_cast<std::int64_t>(w) / blocksAcross_ * 8;
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
          const int bit = __builtin_ctzll(word);
          const std::int64_t cx = ((left_ + blockX + (bit & 7)) >> shift) - newLeft;
          const std::int64_t cy = ((bottom_ + blockY + (bit >> 3)) >> shift) - newBottom;
          const std::size_t to = static_cast<std::size_t>((cy >> 3) * newAcross + (cx >> 3));
          moved[to] |= std::uint64_t{1} << ((cy & 7) << 3 | (cx & 7));
        }
      }
      bits = std::move(moved);
    }
    cell_ *= static_cast<double>(std::int64_t{1} << shift);
    inverse_ = 1.0 / cell_;
    decimals_ = std::clamp(static_cast<int>(std::ceil(-std::log10(cell_ / 2.0))), 0, 4);
    left_ = newLeft;
    bottom_ = newBottom;
    width_ = newWidth;
    height_ = newHeight;
    blocksAcross_ = newAcross;
  }

  std::size_t words() const {
    return static_cast<std::size_t>(blocksAcross_ * ((height_ + 7) / 8));
  }

  double cell_ = 0.01;  // millimetres
  double inverse_ = 100.0;
  int decimals_ = 3;
  std::int64_t left_ = 0, bottom_ = 0, width_ = 0, height_ = 0;
  std::int64_t blocksAcross_ = 0;
  // In the object, not on the heap beside what other threads write.
  std::array<std::vector<std::uint64_t>, kMaxStyles> bits_;
};

PreviewPaths::PreviewPaths(Layer layer, std::size_t budget)
    : layer_(layer), budgetStep_(budget / 6), nextCoarsening_(budget) {
  const int styles = layer == Layer::kShown ? kFirstCut + kColours : kFirstCut + 1;
  styleCount_ = static_cast<std::size_t>(styles);
  coverage_ = std::make_unique<Coverage>();
}

PreviewPaths::~PreviewPaths() = default;

void PreviewPaths::draw(const Move& move, bool printing) {
  // Everything but travel is drawn solid, probes included.
  const bool travel = move.kind == Move::Kind::kRapid || (printing && !move.extruding);
  if (travel) {
    add(kTravel, move);
    return;
  }
  if (layer_ == Layer::kUnderneath) {
    add(kFirstCut, move);
    return;
  }
  if ((move.fromAxes & 3) == 3 && (move.toAxes & 3) == 3 && drawable(move.from) &&
      drawable(move.to)) {
    cutting_.add(move.from, 3);
    cutting_.add(move.to, 3);
    if (drawableArc(move)) {
      for (const Point& p : arcExtremes(move)) cutting_.add(p, 3);
    }
  }
  add(kFirstCut + (move.tool % kColours + kColours) % kColours, move);
}

std::vector<PreviewPaths::Path> PreviewPaths::paths() const {
  std::vector<Path> paths;
  const bool shown = layer_ == Layer::kShown;
  for (std::size_t i = 0; i < styleCount_; ++i) {
    const std::string& d = styles_[i].d;
    if (d.empty()) continue;
    if (i == kTravel) {
      paths.push_back(Path{&d, shown ? "#909090" : "#dddddd", 1.0, true});
    } else {
      paths.push_back(Path{&d, shown ? kToolColours[i - kFirstCut] : "#c0c0c0", 3.0, false});
    }
  }
  return paths;
}

void PreviewPaths::add(int style, const Move& move) {
  Style& s = styles_[static_cast<std::size_t>(style)];
  if ((move.toAxes & 3) != 3) return;
  if ((move.fromAxes & 3) != 3 || !drawable(move.from) || !drawable(move.to)) {
    s.penValid = false;  // the move starts nowhere known: the next one starts afresh
    return;
  }
  // The start is mostly the end of the move before, in the extent already.
  if (move.from != lastTo_) extent_.add(move.from, 3);
  extent_.add(move.to, 3);
  lastTo_ = move.to;
  const ArcPath& arc = move.arc;
  if (!drawableArc(move)) {
    segment(style, move.from[0], move.from[1], move.to[0], move.to[1]);
    return;
  }
  // The arc's box, from its start and its extremes: where its blocks are drawn full already,
  // nothing on it is new, and it costs no more.
  double minX = move.from[0], maxX = minX, minY = move.from[1], maxY = minY;
  for (const Point& p : arcExtremes(move)) {
    extent_.add(p, 3);
    minX = std::min(minX, p[0]);
    maxX = std::max(maxX, p[0]);
    minY = std::min(minY, p[1]);
    maxY = std::max(maxY, p[1]);
  }
  if (coverage_->covered(style, minX, minY, maxX, maxY)) {
    s.penValid = false;
    return;
  }
  const double cell = coverage_->cell() / 2.0;  // the pixel
  // The arc's points one chord apart, by turning the radius a fixed angle at a time: chords
  // of about four pixels, at most 64 of them.
  const double sweep = arc.sweepRadians();
  const double length = std::fabs(sweep) * arc.radius;
  const int chords = static_cast<int>(std::clamp(std::ceil(length / (4.0 * cell)), 1.0, 64.0));
  const double step = sweep / chords;
  const double turnCos = std::cos(step), turnSin = std::sin(step);
  // The radius to the start, as the plane's axes have it.
  const double startA = move.from[arc.axes[0]] - arc.centreA;
  const double startB = move.from[arc.axes[1]] - arc.centreB;
  double ra = startA, rb = startB;
  const auto nextPoint = [&](int i) {
    const double a = ra * turnCos - rb * turnSin;
    rb = ra * turnSin + rb * turnCos;
    ra = a;
    Point p{};
    p[arc.axes[0]] = arc.centreA + ra;
    p[arc.axes[1]] = arc.centreB + rb;
    const int n = arc.axes[2];
    p[n] = move.from[n] + (move.to[n] - move.from[n]) * i / chords;
    return p;
  };
  if (arc.axes[0] != 0 || arc.radius < cell) {
    // Another plane seen from above, or an arc smaller than a pixel: its XY shape in chords.
    double x = move.from[0], y = move.from[1];
    for (int i = 1; i <= chords; ++i) {
      const Point p = i == chords ? move.to : nextPoint(i);
      segment(style, x, y, p[0], p[1]);
      x = p[0];
      y = p[1];
    }
    return;
  }
  // A G17 arc: checked against the coverage by its chords, drawn as SVG arcs of at most half
  // a turn each, since an SVG arc cannot end where it starts.
  // The chords' ends, four pixels apart or closer, stand for the whole arc in the coverage.
  std::array<std::array<double, 2>, 64> ends;
  bool full = true;
  for (int i = 1; i <= chords; ++i) {
    const Point p = i == chords ? move.to : nextPoint(i);
    ends[static_cast<std::size_t>(i - 1)] = {p[0], p[1]};
    full = full && coverage_->full(style, p[0], p[1]);
  }
  bool fresh = false;
  for (int i = 0; i < chords && !full; ++i) {
    const auto [x, y] = ends[static_cast<std::size_t>(i)];
    fresh = coverage_->mark(style, x, y, x, y) || fresh;
  }
  if (!fresh) {
    s.penValid = false;
    return;
  }
  const int decimals = coverage_->decimals();
  const std::size_t before = s.d.size();
  if (!s.penValid || std::hypot(s.penX - move.from[0], s.penY - move.from[1]) >= cell) {
    appendSvgPoint(&s.d, 'M', move.from[0], move.from[1], decimals);
  }
  const int halves = std::fabs(sweep) > std::numbers::pi + 1e-9 ? 2 : 1;
  for (int h = 1; h <= halves; ++h) {
    // The half-way point, if any: the start turned by half the sweep.
    const double halfCos = h == halves ? 1.0 : std::cos(sweep / 2),
                 halfSin = h == halves ? 0.0 : std::sin(sweep / 2);
    const double ex = h == halves ? move.to[0] : arc.centreA + startA * halfCos - startB * halfSin;
    const double ey = h == halves ? move.to[1] : arc.centreB + startA * halfSin + startB * halfCos;
    s.d += 'A';
    appendSvgNumber(&s.d, arc.radius, decimals);
    s.d += ' ';
    appendSvgNumber(&s.d, arc.radius, decimals);
    // Y is drawn downwards in SVG: a counter-clockwise arc is a negative sweep there.
    s.d += arc.sweep > 0.0 ? " 0 0 0" : " 0 0 1";
    appendSvgPoint(&s.d, ' ', ex, ey, decimals);
  }
  s.penValid = true;
  s.penX = move.to[0];
  s.penY = move.to[1];
  grew(s.d.size() - before);
}

void PreviewPaths::grew(std::size_t bytes) {
  bytes_ += bytes;
  if (bytes_ > nextCoarsening_) {
    coverage_->coarsen();
    nextCoarsening_ += budgetStep_;
  }
}

void PreviewPaths::segment(int style, double x0, double y0, double x1, double y1) {
  Style& s = styles_[static_cast<std::size_t>(style)];
  const double cell = coverage_->cell() / 2.0;  // the pixel
  const bool joined = s.penValid && std::fabs(s.penX - x0) < cell && std::fabs(s.penY - y0) < cell;
  // A point within a pixel of the last one drawn is merged into it; a segment shorter than a
  // pixel that starts afresh draws nothing.
  if (joined && std::fabs(s.penX - x1) < cell && std::fabs(s.penY - y1) < cell) return;
  if (!joined && std::fabs(x0 - x1) < cell && std::fabs(y0 - y1) < cell) return;
  if (!coverage_->mark(style, x0, y0, x1, y1)) {
    s.penValid = false;
    return;
  }
  const int decimals = coverage_->decimals();
  const std::size_t before = s.d.size();
  if (!joined) appendSvgPoint(&s.d, 'M', x0, y0, decimals);
  appendSvgPoint(&s.d, 'L', x1, y1, decimals);
  s.penValid = true;
  s.penX = x1;
  s.penY = y1;
  grew(s.d.size() - before);
}

}  // namespace pathwrangle
