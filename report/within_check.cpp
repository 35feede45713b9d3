/*
 * Finds the first line of a program whose motion goes beyond a box, and words the message about
 * it. Each line is simulated into moves whose points are compared with the limits in millimetres;
 * the first point outside is kept, and later lines are then ignored. One feeder passes a
 * rewriter's lines as byte records to a background callback that edits and checks them, so its
 * result may be read only after finishing. The other reads raw text pieces and checks them
 * directly.
 */
#include "report/within_check.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rewrite/literal_motion.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

constexpr double kMillimetresPerInch = 25.4;

// A value leaves the box when it lies beyond a limit by more than the last decimal the
// rewritten file holds, in the line's units: a job placed on the edge stays inside.
constexpr double kSlack = 1e-4;

// `value` with at most four decimals, and none that are 0.
std::string shortDecimal(double value) {
  // "%.4f" always writes a decimal point, so stripping zeros cannot reach the integer digits:
  // 220.0000 becomes "220." and then "220", while -0.00001 ends as "-0" and is shown as "0".
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string shown(text);
  while (!shown.empty() && shown.back() == '0') shown.pop_back();
  if (!shown.empty() && shown.back() == '.') shown.pop_back();
  return shown == "-0" ? "0" : shown;
}

}  // namespace

// Limits are converted once for each line unit, since one given without a unit means a different
// length on an inch line. Without Z limits, only X and Y are ever compared.
WithinCheck::WithinCheck(const WithinBox& box) : box_(box), checkedAxes_(box.hasZ ? 3 : 2) {
  for (int inches = 0; inches < 2; ++inches) {
    for (int axis = 0; axis < checkedAxes_; ++axis) {
      lowMm_[inches][axis] = millimetresOf(box.low[axis], inches == 1);
      highMm_[inches][axis] = millimetresOf(box.high[axis], inches == 1);
    }
  }
}

bool WithinCheck::inside(std::uint64_t number, const Point& point, std::uint8_t axes, bool inches) {
  const int units = inches ? 1 : 0;
  // Positions are compared in millimetres, so an inch line's slack is converted too: a limit of 10
  // inches (254 mm) admits up to 254.00254.
  const double slack = inches ? kSlack * kMillimetresPerInch : kSlack;
  for (int axis = 0; axis < checkedAxes_; ++axis) {
    // A number beyond the float range is no place, as the report has it.
    if ((axes >> axis & 1u) == 0 || !std::isfinite(point[axis])) continue;
    const bool high = point[axis] > highMm_[units][axis] + slack;
    if (!high && !(point[axis] < lowMm_[units][axis] - slack)) continue;
    leftLine_ = number;
    leftAxis_ = axis;
    leftHigh_ = high;
    leftInches_ = inches;
    leftValue_ = point[axis];
    return false;
  }
  return true;
}

// Line numbers must start at 1, because a leftLine_ of 0 means nothing has left. After a departure
// the simulator is no longer advanced either.
void WithinCheck::line(std::uint64_t number, const LineRole& role, const LineFacts& facts,
                       const WordValues& values) {
  if (leftLine_ != 0) return;
  moves_.clear();
  simulator_.run(role, facts, values, &moves_);
  for (const Move& move : moves_) {
    if (!inside(number, move.from, move.fromAxes, role.inches)) return;
    if (move.kind == Move::Kind::kArc) {
      for (const Point& point : arcExtremes(move)) {
        if (!inside(number, point, move.toAxes, role.inches)) return;
      }
    } else if (!inside(number, move.to, move.toAxes, role.inches)) {
      return;
    }
  }
}

std::string WithinCheck::leaving() const {
  if (leftLine_ == 0) return "";
  const UnitAmount& limit = leftHigh_ ? box_.high[leftAxis_] : box_.low[leftAxis_];
  // Said in the limit's own unit: the one it was given in, or the line's.
  const bool inInches =
      limit.unit == AmountUnit::kInch || (limit.unit == AmountUnit::kFile && leftInches_);
  const double value = inInches ? leftValue_ / kMillimetresPerInch : leftValue_;
  // The absolute difference serves low and high limits alike: 259.08 mm against a high limit of 10
  // inches reads as 10.2, beyond by 0.2.
  const double beyond = std::fabs(value - static_cast<double>(limit.value));
  return messages::leavesBox(leftLine_, "XYZ"[leftAxis_], shortDecimal(value), shortDecimal(beyond),
                             shortDecimal(limit.value));
}

WithinWatch::WithinWatch(const WithinBox& box, const LineTransformer& transformer,
                         const Offsets& offsets, const ScaleFactors& factors)
    : transformer_(transformer),
      follower_(std::make_unique<Follower>(box, offsets, factors)),
      blocks_({[this](std::string_view block) {
        Follower& f = *follower_;
        for (const char* at = block.data(); at < block.data() + block.size();) {
          std::uint64_t number;
          std::memcpy(&number, at, sizeof number);
          at = f.records.read(at + sizeof number);
          LineRole role = f.records.role();
          // The edits must come before the check, which judges the rewritten position; they change
          // the reader's own values and a copy of the role.
          f.edits.apply(&role, f.records.facts(), f.records.mutableValues());
          f.check.line(number, role, f.records.facts(), f.records.values());
        }
      }}) {}

WithinWatch::~WithinWatch() = default;

void WithinWatch::line(const LineRole& role, const LineFacts& facts, const WordValues& values) {
  char* at = blocks_.claim(sizeof(std::uint64_t) + LineRecordWriter::kLongest);
  // The number is taken now, on the caller's side, because the transformer may have moved on when
  // the record is checked.
  const std::uint64_t number = transformer_.lineNumber();
  std::memcpy(at, &number, sizeof number);
  blocks_.advance(records_.write(at + sizeof number, role, facts, values));
}

const WithinCheck& WithinWatch::finish() {
  blocks_.finish();
  return follower_->check;
}

void WithinReader::addLine(std::string_view piece) {
  ++lines_;
  const CodeLine line = read(piece);
  if (line.polar && firstPolarLine_ == 0) firstPolarLine_ = lines_;
  // Lines without words still count in lines_, but leave a held closing line held.
  if (line.kind != LineKind::kWords || record_.count() == 0) return;
  // The closing line counts only when another line with words follows it.
  if (closingLine_ != 0) {
    const std::uint64_t closing = closingLine_;
    closingLine_ = 0;
    const std::string held(piece);
    run(reader_.read(messages::kClosingLine, &record_), closing);
    // Reading the closing line overwrote record_, so this piece is read again, and runs second to
    // keep file order.
    run(read(held), lines_);
    return;
  }
  if (piece == messages::kClosingLine) {
    closingLine_ = lines_;
    return;
  }
  run(line, lines_);
}

CodeLine WithinReader::read(std::string_view piece) {
  return withLiteralMotion(reader_.read(piece, &record_), piece, &placed_, &record_);
}

void WithinReader::run(CodeLine line, std::uint64_t number) {
  const LineRole& role = reader_.enter(line, record_);
  values_.clear();
  do {
    // record_ already holds the line's first words, hence the do-while; the values of the whole
    // line are gathered before it is checked.
    values_.add(record_);
  } while (CodeLineReader::readMoreWords(&line, &record_));
  check_.line(number, role, reader_.facts(), values_);
}

}  // namespace pathwrangle
