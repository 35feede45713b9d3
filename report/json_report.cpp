#include "report/json_report.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "texts/messages.h"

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
  return tidied + 0.0;
}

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

JsonReport::JsonReport()
    : tally_(std::make_unique<Tally>()), blocks_({[this](std::string_view block) {
        Tally& tally = *tally_;
        for (const char* at = block.data(); at < block.data() + block.size();) {
          at = tally.records.read(at);
          if (tally.records.unevaluated()) {
            unevaluatedObserver_();
            continue;
          }
          tally.line(tally.records.role(), tally.records.facts(), tally.records.values());
        }
      }}) {}

JsonReport::~JsonReport() = default;

void JsonReport::addLine(std::string_view piece, bool finalPiece) {
  if (!(finalPiece && piece.empty())) ++lines_;
  const CodeLine line = reader_.read(piece, &record_);
  if (line.kind == LineKind::kVerbatim && line.parameters) {
    ++expressionLines_;
    if (unevaluatedObserver_) {
      blocks_.advance(records_.writeUnevaluated(blocks_.claim(LineRecordWriter::kLongest)));
    }
  }
  if (line.kind != LineKind::kWords || record_.count() == 0) return;
  // The closing line waits: it counts only when another line with words follows it.
  if (closingPending_) {
    closingPending_ = false;
    const std::string held(piece);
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
  const LineRole& role = reader_.enter(line, record_);
  const LineFacts& facts = reader_.facts();
  values_.clear();
  do {
    values_.add(record_);
  } while (CodeLineReader::readMoreWords(&line, &record_));
  if (role.words == LineWords::kMachine) ++machineLines_;
  if (facts.homeLine) ++homeLines_;
  blocks_.advance(records_.write(blocks_.claim(LineRecordWriter::kLongest), role, facts, values_));
}

std::string JsonReport::text(const std::string& file) {
  finish();
  const MoveTally& tally = *tally_;
  const MoveTally::Boxes boxes = tally.boxes();
  Json report;
  report["file"] = file;
  report["lines"] = lines_;
  const bool inches = tally.simulator().usedInches();
  report["units"] = !inches ? "mm" : tally.simulator().usedMillimetres() ? "mixed" : "inch";
  report["all"] = boxJson(boxes.all);
  report["cutting"] = boxJson(boxes.cutting);
  report["rapid"] = boxJson(boxes.rapid);
  if (tally.sawE()) report["extruding"] = boxJson(boxes.extruding);
  Json tools = Json::object();
  for (const auto& [tool, box] : boxes.tools) tools[std::to_string(tool)] = boxJson(box);
  report["tools"] = tools;
  report["feed"] = tally.sawFeed()
                       ? Json{{"min", tidy(tally.minFeed())}, {"max", tidy(tally.maxFeed())}}
                       : Json(nullptr);
  report["moves"] = tally.moves();
  report["arcs"] = tally.arcs();
  report["not_evaluated"] = {{"machine_coordinates", machineLines_},
                             {"home", homeLines_},
                             {"expressions", expressionLines_}};
  report["assumed_origin"] = tally.assumedOrigin();
  // A file name need not be UTF-8: each byte that is no part of a character becomes U+FFFD.
  return report.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace pathwrangle
