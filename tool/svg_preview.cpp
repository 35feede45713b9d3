#include "tool/svg_preview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace pathwrangle {
namespace {

constexpr int kUnderneath = 0;       // the input's cutting moves, under a rewritten path
constexpr int kUnderneathRapid = 1;  // and its rapids
constexpr int kRapid = 2;            // rapids and travel of the path shown
constexpr int kFirstTool = 3;        // cuts of tool n: kFirstTool + n % kColours
constexpr const char* kToolColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                        "#9467bd", "#8c564b", "#e377c2", "#17becf"};
constexpr int kColours = 8;
constexpr int kStyles = kFirstTool + kColours;

constexpr double kViewPixels = 2000.0;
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
// Cells across the coverage grid at most: a cell is then at most 1/1024 of the extent, and the
// pixel for merging points, half a cell, at most 1/2048: finer than a 2,000-pixel view's.
constexpr std::int64_t kMaxCells = 2048;
// The paths' size at which the coverage grid is first made coarser, and the steps after it.
constexpr std::size_t kFirstBudget = std::size_t{3} << 20;
constexpr std::size_t kBudgetStep = std::size_t{1} << 19;

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

// `value` in fixed notation with at most `decimals` (0 to 4) decimals, trailing zeros dropped,
// written from a rounded integer: the path data is most of the picture.
void appendNumber(std::string* out, double value, int decimals) {
  const double scaled = std::round(value * kPowersOfTen[decimals]);
  if (!(std::fabs(scaled) < 1e15)) {  // beyond any machine: the library writes it
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
    out->append(text, end.ptr);
    return;
  }
  auto units = static_cast<std::int64_t>(scaled);
  if (units < 0) {
    out->push_back('-');  // never for zero: units is not 0 here
    units = -units;
  }
  // Trailing zeros of the fraction go before any digit is written.
  while (decimals > 0 && units % 10 == 0) {
    units /= 10;
    --decimals;
  }
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0 || n <= decimals);
  for (int i = n - 1; i >= 0; --i) {
    out->push_back(digits[i]);
    if (i == decimals && decimals > 0) out->push_back('.');
  }
}

// Writes `command` and the point (x, y), Y turned downwards as SVG has it.
void appendPoint(std::string* d, char command, double x, double y, int decimals) {
  d->push_back(command);
  appendNumber(d, x, decimals);
  d->push_back(' ');
  appendNumber(d, -y, decimals);
}

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

struct SvgPreview::Style {
  std::string d;  // the path data
  bool penValid = false;
  double penX = 0.0;
  double penY = 0.0;
};

// Which grid cells each style has drawn through, over a window that grows with the job and
// whose cells double in size when it would grow past kMaxCells, or when asked to.
class SvgPreview::Coverage {
 public:
  double cell() const { return cell_; }

  // Decimals enough to tell cells apart, for the path data.
  int decimals() const { return decimals_; }

  // Marks the cells from (x0, y0) to (x1, y1) for `style`; true when any was new.
  bool mark(int style, double x0, double y0, double x1, double y1) {
    std::int64_t ax = cellOf(x0), ay = cellOf(y0), bx = cellOf(x1), by = cellOf(y1);
    if (!inside(ax, ay) || !inside(bx, by)) {
      include(ax, ay);
      include(bx, by);
      ax = cellOf(x0), ay = cellOf(y0), bx = cellOf(x1), by = cellOf(y1);
    }
    // Cell by cell along the longer axis, the other in 32.32 fixed point.
    const std::int64_t dx = bx - ax, dy = by - ay;
    const std::int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    const std::int64_t stepX = steps > 0 ? dx * (std::int64_t{1} << 32) / steps : 0;
    const std::int64_t stepY = steps > 0 ? dy * (std::int64_t{1} << 32) / steps : 0;
    std::int64_t fx = ((ax - left_) << 32) + (std::int64_t{1} << 31);
    std::int64_t fy = ((ay - bottom_) << 32) + (std::int64_t{1} << 31);
    std::vector<std::uint64_t>& styleBits = bits_[static_cast<std::size_t>(style)];
    // A style's bits are made when it first draws: most jobs use few of the styles.
    if (styleBits.empty()) styleBits.assign(words(), 0);
    std::uint64_t* bits = styleBits.data();
    std::uint64_t fresh = 0;
    for (std::int64_t i = 0; i <= steps; ++i, fx += stepX, fy += stepY) {
      const auto index = static_cast<std::uint64_t>((fy >> 32) * width_ + (fx >> 32));
      const std::uint64_t flag = std::uint64_t{1} << (index % 64);
      fresh |= ~bits[index / 64] & flag;
      bits[index / 64] |= flag;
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
    const auto newWords = static_cast<std::size_t>((newWidth * newHeight + 63) / 64);
    for (std::vector<std::uint64_t>& bits : bits_) {
      if (bits.empty()) continue;
      std::vector<std::uint64_t> moved(newWords, 0);
      for (std::size_t w = 0; w < bits.size(); ++w) {
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
          const auto index =
              static_cast<std::int64_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
          const std::int64_t cx = ((left_ + index % width_) >> shift) - newLeft;
          const std::int64_t cy = ((bottom_ + index / width_) >> shift) - newBottom;
          const auto to = static_cast<std::size_t>(cy * newWidth + cx);
          moved[to / 64] |= std::uint64_t{1} << (to % 64);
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
  }

  std::size_t words() const { return static_cast<std::size_t>((width_ * height_ + 63) / 64); }

  double cell_ = 0.01;  // millimetres
  double inverse_ = 100.0;
  int decimals_ = 3;
  std::int64_t left_ = 0, bottom_ = 0, width_ = 0, height_ = 0;
  std::array<std::vector<std::uint64_t>, kStyles> bits_;
};

SvgPreview::SvgPreview() : coverage_(std::make_unique<Coverage>()), nextCoarsening_(kFirstBudget) {
  for (int i = 0; i < kStyles; ++i) styles_.push_back(std::make_unique<Style>());
}

SvgPreview::~SvgPreview() = default;

void SvgPreview::draw(const Move& move, bool printing) {
  // Everything but travel is drawn solid in its tool's colour, probes included.
  const bool travel = move.kind == Move::Kind::kRapid || (printing && !move.extruding);
  const int style = travel ? kRapid : kFirstTool + (move.tool % kColours + kColours) % kColours;
  if (style != kRapid && (move.fromAxes & 3) == 3 && (move.toAxes & 3) == 3 &&
      drawable(move.from) && drawable(move.to)) {
    cutting_.add(move.from, 3);
    cutting_.add(move.to, 3);
    if (drawableArc(move)) {
      for (const Point& p : arcExtremes(move)) cutting_.add(p, 3);
    }
  }
  add(style, move);
}

void SvgPreview::drawUnderneath(const Move& move) {
  add(move.kind == Move::Kind::kRapid ? kUnderneathRapid : kUnderneath, move);
}

void SvgPreview::add(int style, const Move& move) {
  Style& s = *styles_[static_cast<std::size_t>(style)];
  if ((move.toAxes & 3) != 3) return;
  if ((move.fromAxes & 3) != 3 || !drawable(move.from) || !drawable(move.to)) {
    s.penValid = false;  // the move starts nowhere known: the next one starts afresh
    return;
  }
  extent_.add(move.from, 3);
  extent_.add(move.to, 3);
  const ArcPath& arc = move.arc;
  if (!drawableArc(move)) {
    segment(style, move.from[0], move.from[1], move.to[0], move.to[1]);
    return;
  }
  for (const Point& p : arcExtremes(move)) extent_.add(p, 3);
  const double cell = coverage_->cell() / 2.0;  // the pixel
  // The arc's points one chord apart, by turning the radius a fixed angle at a time: chords
  // of about four pixels, at most 64 of them.
  const double sweep = arc.sweepRadians();
  const double length = std::fabs(sweep) * arc.radius;
  const int chords = static_cast<int>(std::clamp(std::ceil(length / (4.0 * cell)), 1.0, 64.0));
  const double step = sweep / chords;
  const double turnCos = std::cos(step), turnSin = std::sin(step);
  const double startAngle = ArcPath::radians(arc.start);
  double ra = arc.radius * std::cos(startAngle), rb = arc.radius * std::sin(startAngle);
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
  bool fresh = false;
  for (int i = 1; i <= chords; ++i) {
    const Point p = i == chords ? move.to : nextPoint(i);
    fresh = coverage_->mark(style, p[0], p[1], p[0], p[1]) || fresh;
  }
  if (!fresh) {
    s.penValid = false;
    return;
  }
  const int decimals = coverage_->decimals();
  const std::size_t before = s.d.size();
  if (!s.penValid || std::hypot(s.penX - move.from[0], s.penY - move.from[1]) >= cell) {
    appendPoint(&s.d, 'M', move.from[0], move.from[1], decimals);
  }
  const int halves = std::fabs(sweep) > std::numbers::pi + 1e-9 ? 2 : 1;
  for (int h = 1; h <= halves; ++h) {
    const double angle = startAngle + sweep * h / halves;
    const double ex = h == halves ? move.to[0] : arc.centreA + arc.radius * std::cos(angle);
    const double ey = h == halves ? move.to[1] : arc.centreB + arc.radius * std::sin(angle);
    s.d += 'A';
    appendNumber(&s.d, arc.radius, decimals);
    s.d += ' ';
    appendNumber(&s.d, arc.radius, decimals);
    // Y is drawn downwards in SVG: a counter-clockwise arc is a negative sweep there.
    s.d += arc.sweep > 0.0 ? " 0 0 0" : " 0 0 1";
    appendPoint(&s.d, ' ', ex, ey, decimals);
  }
  s.penValid = true;
  s.penX = move.to[0];
  s.penY = move.to[1];
  grew(s.d.size() - before);
}

void SvgPreview::grew(std::size_t bytes) {
  bytes_ += bytes;
  if (bytes_ > nextCoarsening_) {
    coverage_->coarsen();
    nextCoarsening_ += kBudgetStep;
  }
}

void SvgPreview::segment(int style, double x0, double y0, double x1, double y1) {
  Style& s = *styles_[static_cast<std::size_t>(style)];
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
  if (!joined) appendPoint(&s.d, 'M', x0, y0, decimals);
  appendPoint(&s.d, 'L', x1, y1, decimals);
  s.penValid = true;
  s.penX = x1;
  s.penY = y1;
  grew(s.d.size() - before);
}

std::string SvgPreview::svg(const std::string& name) const {
  Box view = extent_;
  view.add(Point{0.0, 0.0, 0.0}, 3);  // the origin is always in the picture
  const double width = view.max[0] - view.min[0];
  const double height = view.max[1] - view.min[1];
  const double size = std::max({width, height, 10.0});
  const double margin = size * 0.06;
  const double left = view.min[0] - margin;
  const double top = -(view.max[1] + margin);
  const double viewWidth = std::max(width, 10.0) + 2 * margin;
  const double viewHeight = std::max(height, 10.0) + 2 * margin;
  const double px = viewWidth / kViewPixels;  // millimetres per pixel of the intended view
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(px))) + 1, 0, 4);
  const auto number = [&](double value) {
    std::string text;
    appendNumber(&text, value, decimals);
    return text;
  };

  char sizeText[96];
  std::snprintf(sizeText, sizeof sizeText, "%.2f x %.2f mm",
                cutting_.any ? cutting_.max[0] - cutting_.min[0] : 0.0,
                cutting_.any ? cutting_.max[1] - cutting_.min[1] : 0.0);
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         number(kViewPixels) + "\" height=\"" +
         number(std::round(kViewPixels * viewHeight / viewWidth)) + "\" viewBox=\"" + number(left) +
         " " + number(top) + " " + number(viewWidth) + " " + number(viewHeight) + "\">\n";
  out += "<title>" + escaped(name) + ": " + sizeText + "</title>\n";
  out += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(viewWidth) +
         "\" height=\"" + number(viewHeight) + "\" fill=\"#ffffff\"/>\n";

  // The grid, every 10 mm, or every 100 mm for a job beyond a metre.
  // (and ten times wider again for every tenfold beyond 20 metres, to stay within 200 lines).
  double step = size > 1000.0 ? 100.0 : 10.0;
  while (size / step > 200.0) step *= 10.0;
  std::string grid;
  for (double x = std::ceil(left / step) * step; x <= left + viewWidth; x += step) {
    grid += "M" + number(x) + " " + number(top) + "V" + number(top + viewHeight);
  }
  for (double y = std::ceil(top / step) * step; y <= top + viewHeight; y += step) {
    grid += "M" + number(left) + " " + number(y) + "H" + number(left + viewWidth);
  }
  out += "<path d=\"" + grid + "\" fill=\"none\" stroke=\"#eeeeee\" stroke-width=\"" + number(px) +
         "\"/>\n";

  const auto path = [&](int style, const char* colour, double strokePixels, bool dashed) {
    const Style& s = *styles_[static_cast<std::size_t>(style)];
    if (s.d.empty()) return;
    out += "<path d=\"" + s.d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
           number(strokePixels * px) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    if (dashed) out += " stroke-dasharray=\"" + number(8 * px) + " " + number(6 * px) + "\"";
    out += "/>\n";
  };
  path(kUnderneathRapid, "#dddddd", 1.0, true);
  path(kUnderneath, "#c0c0c0", 3.0, false);
  path(kRapid, "#909090", 1.0, true);
  for (int i = 0; i < kColours; ++i) path(kFirstTool + i, kToolColours[i], 3.0, false);

  const std::string font = number(14 * px);
  if (cutting_.any) {
    out += "<rect x=\"" + number(cutting_.min[0]) + "\" y=\"" + number(-cutting_.max[1]) +
           "\" width=\"" + number(cutting_.max[0] - cutting_.min[0]) + "\" height=\"" +
           number(cutting_.max[1] - cutting_.min[1]) +
           "\" fill=\"none\" stroke=\"#444444\" stroke-width=\"" + number(px) +
           "\" stroke-dasharray=\"" + number(4 * px) + " " + number(4 * px) + "\"/>\n";
    out += "<text x=\"" + number(cutting_.min[0]) + "\" y=\"" + number(-cutting_.max[1] - 6 * px) +
           "\" font-family=\"sans-serif\" font-size=\"" + font + "\" fill=\"#444444\">" + sizeText +
           "</text>\n";
  }
  const std::string arm = number(24 * px);
  out += "<path d=\"M-" + arm + " 0H" + arm + "M0 -" + arm + "V" + arm +
         "\" stroke=\"#000000\" stroke-width=\"" + number(px) + "\"/>\n";
  out += "<text x=\"" + number(27 * px) + "\" y=\"" + number(5 * px) +
         "\" font-family=\"sans-serif\" font-size=\"" + font + "\">X</text>\n";
  out += "<text x=\"" + number(-5 * px) + "\" y=\"" + number(-28 * px) +
         "\" font-family=\"sans-serif\" font-size=\"" + font + "\">Y</text>\n";
  out += "<text x=\"" + number(left + 10 * px) + "\" y=\"" + number(top + 24 * px) +
         "\" font-family=\"sans-serif\" font-size=\"" + number(18 * px) + "\">" + escaped(name) +
         ": " + sizeText + "</text>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace pathwrangle
