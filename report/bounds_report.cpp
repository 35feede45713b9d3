/*
 * Measures the X and Y extent of a G-code text and writes it as six figures. Each piece goes
 * through the modal reader first, even when it adds no values, and the words of lines in absolute
 * positions are then folded into a running extent. A line equal to the closing line waits in
 * pending_ and joins the extent only when another line with words follows. Meters of neighbouring
 * stretches can be joined with append, in the order of the text.
 */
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

void appendFormatted(std::string* out, const char* format, float value) {
  char line[128];
  const int length = std::snprintf(line, sizeof line, format, static_cast<double>(value));
  // snprintf gives the length the full text would have had, so a text that was cut short adds just
  // the 127 characters that fit; a negative result, an error, adds nothing.
  if (length > 0) out->append(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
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

BoundsMeter::BoundsMeter() : bounds_(kNone), pending_(kNone) {}

void BoundsMeter::addLine(std::string_view piece) {
  CodeLine code = reader_.readAndEnter(piece, &record_);
  if (code.kind != LineKind::kWords || record_.count() == 0) return;
  sawWords_ = true;
  // More words have come, so a line held back was not the last. When none was held, pending_ is
  // kNone and this has no effect.
  widen(&bounds_, pending_);
  const bool positions = reader_.role().absolutePositions();
  // One pass over the words for all four limits, with the comparisons of minValueFor and
  // maxValueFor.
  Bounds line = kNone;
  if (positions) {
    do {
      // record_ holds one batch of the line's words and readMoreWords refills it, so the limits
      // gather over the batches of a long line.
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(record_.count()); ++i) {
        const std::string& letter = record_.letterAt(i);
        if (letter.size() != 1 || (letter[0] != 'X' && letter[0] != 'Y')) continue;
        const float value = record_.ValueAt(i);
        float& low = letter[0] == 'X' ? line.minX : line.minY;
        float& high = letter[0] == 'X' ? line.maxX : line.maxY;
        // Both tests run for each value: a first X5 takes low from +infinity to 5 and high from
        // -infinity to 5.
        if (value < low) low = value;
        if (value > high) high = value;
      }
    } while (CodeLineReader::readMoreWords(&code, &record_));
  }
  if (piece == messages::kClosingLine) {
    pending_ = line;
  } else {
    pending_ = kNone;
    widen(&bounds_, line);
  }
}

void BoundsMeter::append(const BoundsMeter& next) {
  // The line held back was not the last with words when more came after it.
  if (next.sawWords_) {
    // The bounds of `next` leave out the line it holds back itself, so that line is carried over
    // as the pending one.
    widen(&bounds_, pending_);
    pending_ = next.pending_;
    sawWords_ = true;
  }
  widen(&bounds_, next.bounds_);
  reader_.resume(next.modes());
}

void appendBoundsReport(const Bounds& bounds, std::string* out) {
  appendFormatted(out, messages::kMinX, bounds.minX);
  appendFormatted(out, messages::kMaxX, bounds.maxX);
  appendFormatted(out, messages::kMinY, bounds.minY);
  appendFormatted(out, messages::kMaxY, bounds.maxY);
  // With no X word counted this is -infinity minus +infinity, so the width is -infinity and not 0.
  appendFormatted(out, messages::kWidth, bounds.maxX - bounds.minX);
  appendFormatted(out, messages::kHeight, bounds.maxY - bounds.minY);
}

void dumpGCodeInformation(std::string_view text, std::string* out) {
  BoundsMeter meter;
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) meter.addLine(piece);
  appendBoundsReport(meter.bounds(), out);
}

}  // namespace pathwrangle
