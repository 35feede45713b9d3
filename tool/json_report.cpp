/*
 * Turns G-code lines into a one-line JSON summary of where the moves go. Each line is classified,
 * its words are gathered and run through the simulator, and the resulting moves widen boxes kept
 * by kind of move and by tool. Consecutive moves of one kind share an open stretch, which is
 * folded into the totals when the kind changes. The text can be asked for at any point, because it
 * folds the open stretch into a copy.
 */
#include "tool/json_report.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "tool/messages.h"

namespace pathwrangle {
namespace {

using Json = nlohmann::ordered_json;

// The double nearest to the shortest decimal of `value` in 32-bit float, the precision the
// words were read in: 38.099999999999994 becomes 38.1, and -0 becomes 0.
double tidy(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr;
  double tidied = 0.0;
  std::from_chars(text, end, tidied);
  // Adding +0.0 clears the sign of a negative zero and leaves other values alone.
  return tidied + 0.0;
}

// An axis without a value becomes null, so the infinities of an empty axis never reach the report.
Json axes(const Point& point, std::uint8_t present) {
  Json object = Json::object();
  for (int axis = 0; axis < 3; ++axis) {
    const char* name = axis == 0 ? "x" : axis == 1 ? "y" : "z";
    object[name] = (present >> axis & 1u) != 0 ? Json(tidy(point[axis])) : Json(nullptr);
  }
  return object;
}

Json boxJson(const Box& box) {
  if (!box.any) return nullptr;
  return Json{{"min", axes(box.min, box.axes)}, {"max", axes(box.max, box.axes)}};
}

}  // namespace

void JsonReport::addLine(std::string_view piece, bool finalPiece) {
  // The empty piece after a final line break is no line: "G0 X1\n" counts as 1, not 2.
  if (!(finalPiece && piece.empty())) ++lines_;
  const CodeLine line = reader_.read(piece, &record_);
  if (line.kind == LineKind::kVerbatim && line.parameters) ++expressionLines_;
  if (line.kind != LineKind::kWords || record_.count() == 0) return;
  // The closing line waits: it counts only when another line with words follows it.
  if (closingPending_) {
    closingPending_ = false;
    const std::string held(piece);
    // Reading the closing line overwrites record_, so the current line is read again after it;
    // this order also keeps the moves in file order.
    run(reader_.read(messages::kClosingLine, &record_));
    run(reader_.read(held, &record_));
    return;
  }
  if (piece == messages::kClosingLine) {
    closingPending_ = true;
    return;
  }
  run(line);
}

void JsonReport::run(CodeLine line) {
  // Role and facts come from the first batch of words, so they are taken before readMoreWords
  // replaces the record.
  const LineRole& role = reader_.enter(line, record_);
  const LineFacts& facts = reader_.facts();
  values_.clear();
  do {
    values_.add(record_);
  } while (CodeLineReader::readMoreWords(&line, &record_));
  if (role.words == LineWords::kMachine) ++machineLines_;
  if (facts.homeLine) ++homeLines_;
  if (values_.has('E')) sawE_ = true;
  moves_.clear();
  simulator_.run(role, facts, values_, &moves_);
  for (const Move& move : moves_) count(move);
  // After the run, so that a G20 or G21 of the line itself applies to its F.
  if (values_.has('F') && role.words == LineWords::kPositions) {
    const double feed = simulator_.millimetres(values_.get('F'));
    if (!sawFeed_ || feed < minFeed_) minFeed_ = feed;
    if (!sawFeed_ || feed > maxFeed_) maxFeed_ = feed;
    sawFeed_ = true;
  }
}

void JsonReport::count(const Move& move) {
  if (observer_) observer_(move, sawE_);
  ++moveCount_;
  if (move.assumed != 0) assumedOrigin_ = true;
  const bool rapid = move.kind == Move::Kind::kRapid;
  const bool cuts = move.cuts();
  Stretch& s = stretch_;
  // The tool matters only for cuts, since no other box is split by tool.
  const bool sameBoxes = s.box.any && s.rapid == rapid && s.extruding == move.extruding &&
                         s.cuts == cuts && (!cuts || s.tool == move.tool);
  if (!sameBoxes) {
    merge(s, &boxes_);
    s = Stretch{};
    s.rapid = rapid;
    s.extruding = move.extruding;
    s.cuts = cuts;
    s.tool = move.tool;
  }
  // A start equal to the previous end is already in the box. A new stretch must add it: after a
  // rapid to X10, a cut to X20 spans 10 to 20, not just 20.
  if (!sameBoxes || (move.fromAxes & ~s.endAxes) != 0 || move.from != s.end) {
    s.box.add(move.from, move.fromAxes);
  }
  if (move.kind == Move::Kind::kArc) {
    ++arcCount_;
    // An arc can bulge beyond its two ends, so its extremes widen the box.
    for (const Point& point : arcExtremes(move)) s.box.add(point, move.toAxes);
  } else {
    s.box.add(move.to, move.toAxes);
  }
  s.end = move.to;
  s.endAxes = move.toAxes;
}

void JsonReport::merge(const Stretch& stretch, Boxes* boxes) {
  if (!stretch.box.any) return;
  boxes->all.merge(stretch.box);
  if (stretch.rapid) boxes->rapid.merge(stretch.box);
  if (stretch.extruding) boxes->extruding.merge(stretch.box);
  if (stretch.cuts) {
    boxes->cutting.merge(stretch.box);
    boxes->tools[stretch.tool].merge(stretch.box);
  }
}

std::string JsonReport::text(const std::string& file) const {
  Boxes boxes = boxes_;
  merge(stretch_, &boxes);
  Json report;
  report["file"] = file;
  report["lines"] = lines_;
  const bool inches = simulator_.usedInches();
  // A file that never used inches reports mm, even if it named no unit.
  report["units"] = !inches ? "mm" : simulator_.usedMillimetres() ? "mixed" : "inch";
  report["all"] = boxJson(boxes.all);
  report["cutting"] = boxJson(boxes.cutting);
  report["rapid"] = boxJson(boxes.rapid);
  if (sawE_) report["extruding"] = boxJson(boxes.extruding);
  Json tools = Json::object();
  for (const auto& [tool, box] : boxes.tools) tools[std::to_string(tool)] = boxJson(box);
  report["tools"] = tools;
  report["feed"] =
      sawFeed_ ? Json{{"min", tidy(minFeed_)}, {"max", tidy(maxFeed_)}} : Json(nullptr);
  report["moves"] = moveCount_;
  report["arcs"] = arcCount_;
  report["not_evaluated"] = {{"machine_coordinates", machineLines_},
                             {"home", homeLines_},
                             {"expressions", expressionLines_}};
  report["assumed_origin"] = assumedOrigin_;
  return report.dump() + "\n";
}

}  // namespace pathwrangle
