#include "preview/preview_paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "preview/svg_numbers.h"
#include "preview/view_scale.h"

namespace pathwrangle {
namespace {

// The styles: travel first, then the cuts, of one tool colour each for the path shown.
// No red among the tools' colours: red is for the moves that leave the machine's area.
constexpr int kTravel = 0;
constexpr int kFirstCut = 1;
constexpr const char* kToolColours[] = {"#1f77b4", "#bcbd22", "#2ca02c", "#ff7f0e",
                                        "#9467bd", "#8c564b", "#e377c2", "#17becf"};
constexpr int kColours = 8;
// Moves that leave the machine's area, over all others.
constexpr int kLeavingTravel = kFirstCut + kColours;
constexpr int kLeavingCut = kLeavingTravel + 1;
constexpr const char* kWarningColour = "#ff0000";
// The printer's routines, travel and extrusion alike, drawn over the print's paths.
constexpr int kRoutine = kLeavingCut + 1;
constexpr const char* kRoutineColour = "#b8860b";
static_assert(kRoutine < static_cast<int>(PreviewPaths::kMaxStyles));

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
// What each part of the drawing may move a point by, in pixels of the default view: numbers
// are rounded to a quarter at most, and merged points and chords stand within these of the
// true path. A segment is left out when it lies within a pixel of the ink drawn, the stroke
// around the path: within reach() of the path drawn before rounding.
constexpr double kMerge = 0.45;
constexpr double kChord = 0.15;  // an arc's chords from its circle
constexpr double kRounding = 0.25;

// Travel's strokes are a pixel wide, the cuts' three; those that leave the area a pixel more.
constexpr double kTravelStroke = 1.0;
constexpr double kCutStroke = 3.0;
constexpr double stroke(int style) {
  return style == kTravel          ? kTravelStroke
         : style == kLeavingTravel ? kTravelStroke + 1.0
         : style == kLeavingCut    ? kCutStroke + 1.0
         : style == kRoutine       ? kTravelStroke + 1.0
                                   : kCutStroke;
}
constexpr double reach(int style) { return 1.0 + stroke(style) / 2.0 - kRounding - kChord; }

// Decimals enough that rounding moves a number by a quarter of `pixel` at most.
int decimalsFor(double pixel) {
  return std::clamp(static_cast<int>(std::ceil(std::log10(2.0 / pixel))), 0, 4);
}

double squared(double x, double y) { return x * x + y * y; }

// Widens `box` to X and Y of `p`, which mostly lies in it already.
void widen(Box* box, const Point& p) {
  if (p[0] >= box->min[0] && p[0] <= box->max[0] && p[1] >= box->min[1] && p[1] <= box->max[1]) {
    return;
  }
  box->add(p, 3);
}

}  // namespace

PreviewPaths::PreviewPaths(Layer layer, std::size_t budget)
    : layer_(layer), budgetStep_(budget / 16), nextLoosening_(budget) {
  const int styles = layer == Layer::kShown ? kRoutine + 1 : kFirstCut + 1;
  styleCount_ = static_cast<std::size_t>(styles);
}

PreviewPaths::~PreviewPaths() = default;

int PreviewPaths::styleOf(Layer layer, const Move& move, bool printing, bool leaving) {
  // Everything but travel is drawn solid, probes included.
  const bool travel = move.kind == Move::Kind::kRapid || (printing && !move.extruding);
  if (move.routine && layer == Layer::kShown && !leaving) return kRoutine;
  if (travel) return leaving ? kLeavingTravel : kTravel;
  if (layer == Layer::kUnderneath) return kFirstCut;
  return leaving ? kLeavingCut : kFirstCut + (move.tool % kColours + kColours) % kColours;
}

void PreviewPaths::draw(const Move& move, bool printing, bool inches, const Hint* hint) {
  printing_ = printing_ || printing;
  if (printing_ && !printingSeen_.load(std::memory_order_relaxed)) {
    printingSeen_.store(true, std::memory_order_relaxed);
  }
  ArcExtremes found;
  const ArcExtremes* extremes = nullptr;
  if (hint == nullptr && drawableArc(move)) {
    found = arcExtremes(move);
    extremes = &found;
  }
  bool leaving = false;
  if (area_) leaving = hint != nullptr ? hint->leaving : area_->leaves(move, found, inches);
  left_ = left_ || leaving;
  const int style = styleOf(layer_, move, printing, leaving);
  if (style >= kFirstCut && style != kLeavingTravel && style != kRoutine && !move.routine &&
      layer_ == Layer::kShown &&
      (move.fromAxes & 3) == 3 && (move.toAxes & 3) == 3 && drawable(move.from) &&
      drawable(move.to)) {
    // An arc's extremes end with its end.
    widen(&cutting_, move.from);
    if (extremes != nullptr && extremes->count > 0) {
      for (const Point& p : *extremes) widen(&cutting_, p);
    } else if (extremes == nullptr && hint != nullptr && hint->extremes) {
      widen(&cutting_, hint->low);
      widen(&cutting_, hint->high);
    } else {
      widen(&cutting_, move.to);
    }
  }
  add(style, move, extremes, hint);
}

PreviewPaths::Look PreviewPaths::look() const {
  Look look;
  look.layer_ = layer_;
  look.pixel_ = drawnPixel_.load(std::memory_order_relaxed);
  look.printing_ = printingSeen_.load(std::memory_order_relaxed);
  look.area_ = area_;
  for (std::size_t i = 0; i < styleCount_; ++i) look.ink_[i] = styles_[i].coverage.look();
  return look;
}

void PreviewPaths::unevaluated() {
  ++unevaluated_;
  const double x = extent_.any ? lastTo_[0] : 0.0, y = extent_.any ? lastTo_[1] : 0.0;
  // One mark for a run of such lines at one place.
  const double pixel = viewOf(extent_).pixel;
  if (!marks_.empty() &&
      squared(marks_.back()[0] - x, marks_.back()[1] - y) <= pixel * pixel * 16.0) {
    return;
  }
  if (marks_.size() < kMaxMarks) marks_.push_back({x, y});
}

std::vector<PreviewPaths::Path> PreviewPaths::paths() const {
  std::vector<Path> paths;
  const bool shown = layer_ == Layer::kShown;
  for (std::size_t i = 0; i < styleCount_; ++i) {
    const std::string& d = styles_[i].d;
    if (d.empty()) continue;
    const int style = static_cast<int>(i);
    if (style == kTravel) {
      paths.push_back(Path{&d, shown ? "#909090" : "#dddddd", kTravelStroke, true, -1, false});
    } else if (style == kRoutine) {
      paths.push_back(Path{&d, kRoutineColour, stroke(style), false, -1, false, true});
    } else if (style >= kLeavingTravel) {
      paths.push_back(Path{&d, kWarningColour, stroke(style), style == kLeavingTravel, -1, true});
    } else {
      paths.push_back(Path{&d, shown ? kToolColours[i - kFirstCut] : "#c0c0c0", kCutStroke, false,
                           styles_[i].tool, false});
    }
  }
  return paths;
}

double PreviewPaths::pixel() {
  // The extent mostly stays as it was: its view is found again only when it grew.
  const Box& e = extent_;
  if (e.min[0] != seen_.min[0] || e.max[0] != seen_.max[0] || e.min[1] != seen_.min[1] ||
      e.max[1] != seen_.max[1]) {
    seen_ = e;
    // Down to a step of a sixteenth of an octave: finer than the view's by 4.4% at most, and
    // the same while a job's extent grows by little, so that what another thread found of a
    // move at it mostly still holds when the move is drawn.
    const double view = viewOf(e).pixel;
    pixel_ = view > 0.0 && std::isfinite(view)
                 ? std::exp2(std::floor(std::log2(view) * 16.0) / 16.0)
                 : view;
  }
  return pixel_;
}

void PreviewPaths::add(int style, const Move& move, const ArcExtremes* extremes, const Hint* hint) {
  Style& s = styles_[static_cast<std::size_t>(style)];
  if (s.tool < 0 && style != kTravel) s.tool = move.tool;
  if ((move.toAxes & 3) != 3) return;
  if ((move.fromAxes & 3) != 3 || !drawable(move.from) || !drawable(move.to)) {
    s.penValid = false;  // the move starts nowhere known: the next one starts afresh
    return;
  }
  widen(&extent_, move.from);
  widen(&extent_, move.to);
  lastTo_ = move.to;
  // A hint holds while the style's ink is in the grid it looked at.
  const auto holds = [&] {
    return hint != nullptr && hint->grid != 0 && hint->grid == s.coverage.grid();
  };
  if (!drawableArc(move)) {
    const double drawn = pixel() * loosening_;
    publish(drawn);
    reachFor(&s, style, drawn);
    segment(&s, move.from[0], move.from[1], move.to[0], move.to[1], drawn,
            holds() && hint->covered);
    return;
  }
  if (extremes != nullptr) {
    for (const Point& p : *extremes) widen(&extent_, p);
  } else if (hint != nullptr && hint->extremes) {
    widen(&extent_, hint->low);
    widen(&extent_, hint->high);
  }
  const double drawn = pixel() * loosening_;
  publish(drawn);
  reachFor(&s, style, drawn);
  // The answers found at another pixel are of other chords.
  const double sweep = hint != nullptr && hint->swept ? hint->sweep : move.arc.sweepRadians();
  arc(&s, move, extremes, holds() && hint->pixel == drawn ? hint : nullptr, sweep, drawn);
}

void PreviewPaths::publish(double drawn) {
  if (drawn != published_) {
    published_ = drawn;
    drawnPixel_.store(drawn, std::memory_order_relaxed);
  }
}

void PreviewPaths::reachFor(Style* s, int style, double drawn) {
  // The reach only grows: asked again only when it would.
  const double distance = reach(style) * drawn;
  if (!(distance > s->reached)) return;
  s->coverage.reach(distance);
  if (std::isfinite(distance)) s->reached = distance;
}

namespace {

// Where a G17 arc's circle ends: in the direction of the move's end, at the radius, where
// the end lies off the circle by more than `stray`; else at the end.
Point circleEnd(const Move& move, double stray) {
  const ArcPath& arc = move.arc;
  Point end = move.to;
  const double endA = move.to[arc.axes[0]] - arc.centreA;
  const double endB = move.to[arc.axes[1]] - arc.centreB;
  const double endRadius = std::sqrt(endA * endA + endB * endB);
  if (endRadius > 0.0 && std::fabs(endRadius - arc.radius) > stray) {
    end[arc.axes[0]] = arc.centreA + endA * arc.radius / endRadius;
    end[arc.axes[1]] = arc.centreB + endB * arc.radius / endRadius;
  }
  return end;
}

// True when the boxes of a G17 arc's pieces, between its quadrant points and `end`, all lie
// within the ink of `ink`. Between its quadrant points a circle goes one way in X and in Y, so
// it lies in the box of each piece's ends.
template <typename Ink>
bool piecesBoxed(const Ink& ink, const Move& move, const ArcExtremes& extremes, const Point& end) {
  const ArcPath& arc = move.arc;
  // The quadrant points come in the plane's order: along the arc, they are as far from its
  // start as their quarter turns are.
  std::array<std::pair<double, int>, 4> along{};
  const int quadrants = extremes.count - 1;
  for (int i = 0; i < quadrants; ++i) {
    const Point& p = extremes.points[static_cast<std::size_t>(i)];
    const double turns = p[0] > arc.centreA + arc.radius / 2   ? 0.0
                         : p[1] > arc.centreB + arc.radius / 2 ? 1.0
                         : p[0] < arc.centreA - arc.radius / 2 ? 2.0
                                                               : 3.0;
    const double gone = arc.sweep > 0.0 ? turns - arc.start : arc.start - turns;
    along[static_cast<std::size_t>(i)] = {gone < 0.0 ? gone + 4.0 : gone, i};
  }
  std::sort(along.begin(), along.begin() + quadrants);
  double x = move.from[0], y = move.from[1];
  for (int i = 0; i <= quadrants; ++i) {  // the quadrant points, then the end
    const Point* p =
        i < quadrants
            ? &extremes.points[static_cast<std::size_t>(along[static_cast<std::size_t>(i)].second)]
            : &end;
    const double px = (*p)[0], py = (*p)[1];
    if (!ink.coversBox(std::min(x, px), std::min(y, py), std::max(x, px), std::max(y, py))) {
      return false;
    }
    x = px;
    y = py;
  }
  return true;
}

// How chordsOf cuts an arc: the angle it sweeps, its chords, and how far they stray from its
// circle, one chord apart by turning the radius a fixed angle at a time, straying by `stray` at
// most: only an arc far beyond the view has more, and strays further.
struct Chords {
  double sweep;
  int count;
  double strays;
};
Chords chordsFor(const Move& move, double sweep, double stray) {
  const ArcPath& arc = move.arc;
  Chords chords;
  chords.sweep = sweep;
  const double most = arc.radius > stray ? 2.0 * std::acos(1.0 - stray / arc.radius) : 4.0;
  constexpr double kMostChords = 65536.0;
  chords.count =
      static_cast<int>(std::clamp(std::ceil(std::fabs(chords.sweep) / most), 1.0, kMostChords));
  chords.strays = arc.radius * (1.0 - std::cos(std::fabs(chords.sweep) / chords.count / 2.0));
  return chords;
}

// The ends of the arc's chords (see chordsFor) into `*ends`, X and Y, the last one `end`.
void chordsOf(const Move& move, const Point& end, const Chords& chords,
              std::vector<std::array<double, 2>>* ends) {
  const ArcPath& arc = move.arc;
  const double step = chords.sweep / chords.count;
  const double turnCos = std::cos(step), turnSin = std::sin(step);
  // The radius to the start, as the plane's axes have it.
  double ra = move.from[arc.axes[0]] - arc.centreA;
  double rb = move.from[arc.axes[1]] - arc.centreB;
  ends->clear();
  for (int i = 1; i <= chords.count; ++i) {
    if (i == chords.count) {
      ends->push_back({end[0], end[1]});
      break;
    }
    const double a = ra * turnCos - rb * turnSin;
    rb = ra * turnSin + rb * turnCos;
    ra = a;
    Point p;
    p[arc.axes[0]] = arc.centreA + ra;
    p[arc.axes[1]] = arc.centreB + rb;
    // A helix climbs along the normal, which is X or Y outside the XY plane.
    const int n = arc.axes[2];
    p[n] = move.from[n] + (move.to[n] - move.from[n]) * i / chords.count;
    ends->push_back({p[0], p[1]});
  }
}

// True when a G17 arc's pieces of a sixteenth of a turn at most, each as the box of its ends
// widened by twice as far as it bows from its chord, all lie within the ink of `ink`: when
// the arc has no fewer chords than pieces, each chord lies within that far of the piece its
// point nearest the circle is on, so within the boxes, and within ink. The quick answer for
// an arc in a dense job, where its chords need not be looked at one by one.
template <typename Ink>
bool piecesCovered(const Ink& ink, const Move& move, const Point& end, const Chords& chords) {
  const ArcPath& arc = move.arc;
  constexpr double kPiece = std::numbers::pi / 8.0;
  const double pieces = std::ceil(std::fabs(chords.sweep) / kPiece);
  if (!(pieces >= 1.0 && pieces <= chords.count)) return false;
  const int count = static_cast<int>(pieces);
  const double step = chords.sweep / count;
  const double turnCos = std::cos(step), turnSin = std::sin(step);
  double ra = move.from[0] - arc.centreA, rb = move.from[1] - arc.centreB;
  const double radius = std::sqrt(ra * ra + rb * rb);
  // Beyond the bow, room for the rounding of the turns and of the chords' own.
  const double widen = 2.0 * radius * (1.0 - std::cos(step / 2.0)) + 1e-9 * (radius + 1.0);
  double x = move.from[0], y = move.from[1];
  for (int i = 1; i <= count; ++i) {
    const double a = ra * turnCos - rb * turnSin;
    rb = ra * turnSin + rb * turnCos;
    ra = a;
    const double px = i == count ? end[0] : arc.centreA + ra;
    const double py = i == count ? end[1] : arc.centreB + rb;
    if (!ink.coversBox(std::min(x, px) - widen, std::min(y, py) - widen, std::max(x, px) + widen,
                       std::max(y, py) + widen)) {
      return false;
    }
    x = px;
    y = py;
  }
  return true;
}

// True when the chords from the move's start through `ends` all lie within the ink of `ink`.
template <typename Ink>
bool chordsCovered(const Ink& ink, const Move& move,
                   const std::vector<std::array<double, 2>>& ends) {
  double x = move.from[0], y = move.from[1];
  for (const auto& [px, py] : ends) {
    if (!ink.covers(x, y, px, py)) return false;
    x = px;
    y = py;
  }
  return true;
}

}  // namespace

PreviewPaths::Hint PreviewPaths::Look::hint(const Move& move, bool printing, bool inches) const {
  Hint hint;
  if ((move.toAxes & 3) != 3 || (move.fromAxes & 3) != 3 || !drawable(move.from) ||
      !drawable(move.to)) {
    return hint;
  }
  ArcExtremes extremes;
  const bool arc = drawableArc(move);
  if (arc) {
    extremes = arcExtremes(move);
    Box box;
    for (const Point& p : extremes) box.add(p, 3);
    hint.extremes = extremes.count > 0;
    hint.low = box.min;
    hint.high = box.max;
    hint.sweep = move.arc.sweepRadians();
    hint.swept = true;
  }
  if (area_) hint.leaving = area_->leaves(move, extremes, inches);
  const InkCoverage::Look& ink =
      ink_[static_cast<std::size_t>(styleOf(layer_, move, printing, hint.leaving))];
  hint.grid = ink.grid();
  if (hint.grid == 0) return hint;
  if (!arc) {
    hint.covered = ink.covers(move.from[0], move.from[1], move.to[0], move.to[1]);
    return hint;
  }
  hint.pixel = pixel_;
  const double stray = kChord * pixel_;
  const Point end = circleEnd(move, stray);
  hint.end = end;
  if (end != move.to) hint.endCovered = ink.covers(end[0], end[1], move.to[0], move.to[1]);
  if (!(move.arc.axes[0] == 0 && move.arc.radius >= pixel_)) {
    // Drawn in chords, as segments.
    chordsOf(move, end, chordsFor(move, hint.sweep, stray), &chordEnds_);
    hint.chordsCovered = chordsCovered(ink, move, chordEnds_);
    return hint;
  }
  hint.covered = piecesBoxed(ink, move, extremes, end);
  if (hint.covered) return hint;
  const Chords chords = chordsFor(move, hint.sweep, stray);
  if (!(chords.strays <= stray)) return hint;
  if (piecesCovered(ink, move, end, chords)) {
    hint.chordsCovered = true;
    return hint;
  }
  chordsOf(move, end, chords, &chordEnds_);
  hint.chordsCovered = chordsCovered(ink, move, chordEnds_);
  return hint;
}

void PreviewPaths::arc(Style* s, const Move& move, const ArcExtremes* extremes, const Hint* hint,
                       double sweep, double pixel) {
  const ArcPath& arc = move.arc;
  const bool flat = arc.axes[0] == 0 && arc.radius >= pixel;
  const double stray = kChord * pixel;
  // The circle goes as far as the end's direction; an end off it, further than the chords
  // stray, is reached by a straight line from there, as the arc's extremes have it (the hint
  // found it at this pixel).
  const Point end = hint != nullptr ? hint->end : circleEnd(move, stray);
  const bool offCircle = end != move.to;
  // That line, known to lie within ink while the ink is in the grid the hint looked at.
  const auto toEnd = [&] {
    if (!offCircle) return;
    const bool known = hint != nullptr && hint->endCovered && hint->grid == s->coverage.grid();
    segment(s, end[0], end[1], move.to[0], move.to[1], pixel, known);
  };
  if (flat) {
    // All the pieces within reach of ink is the quick answer in a dense job.
    bool covered = hint != nullptr && (hint->covered || hint->chordsCovered);
    if (!covered) {
      ArcExtremes found;
      if (extremes == nullptr) {
        found = arcExtremes(move);
        extremes = &found;
      }
      covered = piecesBoxed(s->coverage, move, *extremes, end);
    }
    if (covered) {
      s->penValid = false;
      toEnd();
      return;
    }
  }
  const Chords chords = chordsFor(move, sweep, stray);
  if (flat && chords.strays <= stray && piecesCovered(s->coverage, move, end, chords)) {
    // The chords lie within ink, as circle() would find them.
    s->penValid = false;
    toEnd();
    return;
  }
  chordsOf(move, end, chords, &chordEnds_);
  if (!flat) {
    // Another plane seen from above, or an arc smaller than a pixel: its XY shape in chords,
    // none of which inks when all lie within ink.
    const bool known = hint != nullptr && hint->chordsCovered;
    double x = move.from[0], y = move.from[1];
    for (const auto& [px, py] : chordEnds_) {
      segment(s, x, y, px, py, pixel, known);
      x = px;
      y = py;
    }
    toEnd();
    return;
  }
  circle(s, move, end, chords.sweep, chords.strays, pixel);
  toEnd();
}

void PreviewPaths::circle(Style* s, const Move& move, const Point& end, double sweep, double strays,
                          double pixel) {
  const ArcPath& arc = move.arc;
  const double stray = kChord * pixel;
  const double startA = move.from[0] - arc.centreA, startB = move.from[1] - arc.centreB;
  // A G17 arc: left out when its chords lie within reach of ink, else drawn as SVG arcs of
  // at most a quarter turn each, where rounded ends barely move the circle the radius makes.
  bool covered = strays <= stray;
  double x = move.from[0], y = move.from[1];
  for (std::size_t i = 0; covered && i < chordEnds_.size(); ++i) {
    covered = s->coverage.covers(x, y, chordEnds_[i][0], chordEnds_[i][1]);
    x = chordEnds_[i][0];
    y = chordEnds_[i][1];
  }
  if (covered) {
    s->penValid = false;
    return;
  }
  // Ink is set along longer chords, which stray up to half a pixel: fewer rows to set. Chords
  // that hardly stray make that many beyond any count, and beyond the chords there are: then
  // one runs from the start to the end.
  const double everyChords =
      std::max(1.0, std::floor(std::sqrt(0.5 * pixel / std::max(strays, 1e-300))));
  const std::size_t every = everyChords >= static_cast<double>(chordEnds_.size())
                                ? chordEnds_.size()
                                : static_cast<std::size_t>(everyChords);
  const double chordTurn = std::fabs(sweep) / static_cast<double>(chordEnds_.size());
  const double longer = arc.radius * (1.0 - std::cos(std::min(everyChords * chordTurn, 3.0) / 2.0));
  x = move.from[0];
  y = move.from[1];
  for (std::size_t i = every - 1; i < chordEnds_.size() + every - 1; i += every) {
    const auto& [px, py] = chordEnds_[std::min(i, chordEnds_.size() - 1)];
    s->coverage.ink(x, y, px, py, longer);
    x = px;
    y = py;
  }
  const int decimals = decimalsFor(pixel);
  const std::size_t before = s->d.size();
  if (!s->penValid || s->penX != move.from[0] || s->penY != move.from[1]) {
    moveTo(s, move.from[0], move.from[1], decimals);
  } else if (s->dotEnd == s->d.size()) {
    undoDot(s);
  }
  const int pieces =
      std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  for (int k = 1; k <= pieces; ++k) {
    double ex = end[0], ey = end[1];
    if (k < pieces) {
      const double turn = sweep * k / pieces;
      ex = arc.centreA + startA * std::cos(turn) - startB * std::sin(turn);
      ey = arc.centreB + startA * std::sin(turn) + startB * std::cos(turn);
    }
    command(s, 'a');
    if (s->pendingSeparator) s->d += ' ';
    // The radius with a decimal more than the points: it is what bends the whole arc.
    appendSvgNumber(&s->d, arc.radius, decimals + 1);
    s->d += ' ';
    appendSvgNumber(&s->d, arc.radius, decimals + 1);
    // Y is drawn downwards in SVG: a counter-clockwise arc is a negative sweep there.
    s->d += arc.sweep > 0.0 ? " 0 0 0" : " 0 0 1";
    to(s, ex, ey, decimals, false);
  }
  s->penValid = true;
  s->penX = end[0];
  s->penY = end[1];
  grew(s->d.size() - before);
}

// The path data: absolute moves, and lines and arcs to places relative to the last place
// written, found from the rounded numbers of both, so that rounding never adds up. The
// numbers are held in units of 10^-4 mm, the finest a point is written to, Y downwards.
namespace {
constexpr double kUnitsPerMillimetre = 1e4;
std::int64_t written(double v, int decimals) {
  constexpr std::int64_t kScale[] = {10000, 1000, 100, 10, 1};
  constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  return static_cast<std::int64_t>(std::llround(v * kPowers[decimals])) * kScale[decimals];
}
void appendUnits(std::string* out, std::int64_t units, bool separate) {
  if (separate && units >= 0) out->push_back(' ');
  appendSvgNumber(out, static_cast<double>(units) / kUnitsPerMillimetre, 4);
}
}  // namespace

void PreviewPaths::moveTo(Style* s, double x, double y, int decimals) {
  s->d += 'M';
  s->writtenX = written(x, decimals);
  s->writtenY = written(-y, decimals);
  appendUnits(&s->d, s->writtenX, false);
  appendUnits(&s->d, s->writtenY, true);
  s->last = 'M';
}

void PreviewPaths::command(Style* s, char letter) {
  // A command that follows one of its own letter needs no letter again.
  if (s->last != letter) s->d += letter;
  s->pendingSeparator = s->last == letter;
  s->last = letter;
}

void PreviewPaths::to(Style* s, double x, double y, int decimals, bool first) {
  const std::int64_t wx = written(x, decimals), wy = written(-y, decimals);
  appendUnits(&s->d, wx - s->writtenX, first ? s->pendingSeparator : true);
  appendUnits(&s->d, wy - s->writtenY, true);
  s->writtenX = wx;
  s->writtenY = wy;
}

void PreviewPaths::undoDot(Style* s) {
  s->d.resize(s->d.size() - 2);
  s->dotEnd = 0;
  s->last = 'M';
}

void PreviewPaths::grew(std::size_t bytes) {
  bytes_ += bytes;
  if (bytes_ > nextLoosening_) {
    loosening_ *= 2.0;
    nextLoosening_ += budgetStep_;
  }
}

void PreviewPaths::segment(Style* s, double x0, double y0, double x1, double y1, double pixel,
                           bool covered) {
  const double merge = kMerge * pixel * kMerge * pixel;
  const bool joined = s->penValid && squared(s->penX - x0, s->penY - y0) <= merge;
  // A segment whose ends both lie within half a pixel of the last point drawn lies there
  // whole: it is merged into that point.
  if (joined && squared(s->penX - x1, s->penY - y1) <= merge) return;
  if (covered || s->coverage.covers(x0, y0, x1, y1)) {
    s->penValid = false;
    return;
  }
  const int decimals = decimalsFor(pixel);
  const std::size_t before = s->d.size();
  if (!joined && squared(x1 - x0, y1 - y0) <= merge) {
    // A point, such as a plunge or a hole: a dot, which a segment that follows on from it
    // makes needless. Travel that goes nowhere seen from above shows nothing.
    if (s == &styles_[kTravel]) return;
    s->coverage.ink(x0, y0, x0, y0, 0.0);
    moveTo(s, x0, y0, decimals);
    s->d += "h0";
    s->last = 'h';
    s->dotEnd = s->d.size();
    s->penValid = true;
    s->penX = x0;
    s->penY = y0;
    grew(s->d.size() - before);
    return;
  }
  if (joined) {
    if (s->dotEnd == s->d.size()) undoDot(s);
    s->coverage.ink(s->penX, s->penY, x1, y1, 0.0);
  } else {
    s->coverage.ink(x0, y0, x1, y1, 0.0);
    moveTo(s, x0, y0, decimals);
  }
  command(s, 'l');
  to(s, x1, y1, decimals, true);
  s->penValid = true;
  s->penX = x1;
  s->penY = y1;
  grew(s->d.size() - before);
}

}  // namespace pathwrangle
