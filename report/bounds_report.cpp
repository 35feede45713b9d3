#include "report/bounds_report.h"

#include <cstdio>
#include <limits>

#include "platform/line_splitter.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The first value folded into these limits sets both ends, and folding kNone into another extent
// changes nothing.
constexpr Bounds kNone{kInfinity, -kInfinity, kInfinity, -kInfinity};

// Folds `other` into `*bounds` with the same strict comparisons as the per-line search, so
// NaN and infinities behave as if every word had been compared directly.
void widen(Bounds* bounds, const Bounds& other) {
  if (other.minX < bounds->minX) bounds->minX = other.minX;
  if (other.maxX > bounds->maxX) bounds->maxX = other.maxX;
  if (other.minY < bounds->minY) bounds->minY = other.minY;
  if (other.maxY > bounds->maxY) bounds->maxY = other.maxY;
}

void appendFormatted(std::string* out, const char* format, double value) {
  char line[128];
  const int length = std::snprintf(line, sizeof line, format, value);
  if (length > 0) out->append(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

// The limits of one axis, in the report's numbers.
struct Range {
  double low;
  double high;
  double size;
  bool any() const { return low <= high; }
};

// True when a word of the axis counted: its limits are no longer the starting infinities.
bool counted(float low, float high) { return low != kInfinity || high != -kInfinity; }

// The range of one axis; in a file that mixes units, in millimetres, its inches converted.
Range rangeOf(float mmLow, float mmHigh, float inLow, float inHigh, bool mixed) {
  if (!mixed) {
    const bool inches = counted(inLow, inHigh);
    const float low = inches ? inLow : mmLow;
    const float high = inches ? inHigh : mmHigh;
    // The size is taken in 32-bit float, as the words were read.
    return {low, high, high - low};
  }
  const double low = std::min(static_cast<double>(mmLow), inLow * 25.4);
  const double high = std::max(static_cast<double>(mmHigh), inHigh * 25.4);
  return {low, high, high - low};
}

}  // namespace

float minValueFor(const GCodeArray& line, std::string_view letter) {
  float result = kInfinity;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(line.count()); ++i) {
    if (line.letterAt(i) == letter && line.ValueAt(i) < result) result = line.ValueAt(i);
  }
  return result;
}

float maxValueFor(const GCodeArray& line, std::string_view letter) {
  float result = -kInfinity;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(line.count()); ++i) {
    if (line.letterAt(i) == letter && line.ValueAt(i) > result) result = line.ValueAt(i);
  }
  return result;
}

BoundsMeter::BoundsMeter() : bounds_{kNone, kNone}, pending_(kNone) {}

void BoundsMeter::addLine(std::string_view piece) {
  CodeLine code = reader_.readAndEnter(piece, &record_);
  if (code.kind != LineKind::kWords || record_.count() == 0) return;
  sawWords_ = true;
  widen(pendingInches_ ? &bounds_.inches : &bounds_.millimetres, pending_);
  const bool positions = reader_.role().absolutePositions();
  const bool inches = reader_.role().inches;
  // One pass over the words for all four limits, with the comparisons of minValueFor and
  // maxValueFor.
  Bounds line = kNone;
  if (positions) {
    do {
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(record_.count()); ++i) {
        const std::string& letter = record_.letterAt(i);
        if (letter.size() != 1 || (letter[0] != 'X' && letter[0] != 'Y')) continue;
        const float value = record_.ValueAt(i);
        float& low = letter[0] == 'X' ? line.minX : line.minY;
        float& high = letter[0] == 'X' ? line.maxX : line.maxY;
        if (value < low) low = value;
        if (value > high) high = value;
      }
    } while (CodeLineReader::readMoreWords(&code, &record_));
  }
  if (piece == messages::kClosingLine) {
    pending_ = line;
    pendingInches_ = inches;
  } else {
    pending_ = kNone;
    widen(inches ? &bounds_.inches : &bounds_.millimetres, line);
  }
}

void BoundsMeter::append(const BoundsMeter& next) {
  // The line held back was not the last with words when more came after it.
  if (next.sawWords_) {
    widen(pendingInches_ ? &bounds_.inches : &bounds_.millimetres, pending_);
    pending_ = next.pending_;
    pendingInches_ = next.pendingInches_;
    sawWords_ = true;
  }
  widen(&bounds_.millimetres, next.bounds_.millimetres);
  widen(&bounds_.inches, next.bounds_.inches);
  reader_.resume(next.modes());
}

void appendBoundsReport(const UnitBounds& bounds, std::string* out) {
  const Bounds& mm = bounds.millimetres;
  const Bounds& in = bounds.inches;
  const bool anyMillimetres = counted(mm.minX, mm.maxX) || counted(mm.minY, mm.maxY);
  const bool anyInches = counted(in.minX, in.maxX) || counted(in.minY, in.maxY);
  if (!anyMillimetres && !anyInches) {
    out->append(messages::kNoMoves).push_back('\n');
    return;
  }
  const bool mixed = anyMillimetres && anyInches;
  const Range x = rangeOf(mm.minX, mm.maxX, in.minX, in.maxX, mixed);
  const Range y = rangeOf(mm.minY, mm.maxY, in.minY, in.maxY, mixed);
  if (x.any()) {
    appendFormatted(out, messages::kMinX, x.low);
    appendFormatted(out, messages::kMaxX, x.high);
  }
  if (y.any()) {
    appendFormatted(out, messages::kMinY, y.low);
    appendFormatted(out, messages::kMaxY, y.high);
  }
  const bool inches = anyInches && !mixed;
  if (x.any()) appendFormatted(out, inches ? messages::kWidthInches : messages::kWidth, x.size);
  if (y.any()) appendFormatted(out, inches ? messages::kHeightInches : messages::kHeight, y.size);
  if (!x.any()) out->append(messages::noPositions('X')).push_back('\n');
  if (!y.any()) out->append(messages::noPositions('Y')).push_back('\n');
  if (mixed) out->append(messages::kMixedUnits).push_back('\n');
}

void dumpGCodeInformation(std::string_view text, std::string* out) {
  BoundsMeter meter;
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) meter.addLine(piece);
  appendBoundsReport(meter.bounds(), out);
}

}  // namespace pathwrangle
