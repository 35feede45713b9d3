#include "report/json_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "texts/messages.h"

namespace pathwrangle {
namespace {

using Json = nlohmann::ordered_json;

// `value` to 15 significant digits, as much of a decimal as a double always holds: the report's
// sums and products of the words as written (3.9 inches is 99.05999999999999 mm in double)
// come out as the decimals they stand for (99.06), and -0 becomes 0. The writer then gives each
// number the shortest decimal that reads back as it.
double tidy(double value) {
  if (!std::isfinite(value)) return value;
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14).ptr;
  double tidied = 0.0;
  std::from_chars(text, end, tidied);
  return tidied + 0.0;
}

Json axes(const Point& point, std::uint8_t present) {
  Json object = Json::object();
  for (int axis = 0; axis < 3; ++axis) {
    const char* name = axis == 0 ? "x" : axis == 1 ? "y" : "z";
    // An axis without a value still holds the infinities of an empty box, which JSON cannot
    // express, so it becomes null.
    object[name] = (present >> axis & 1u) != 0 ? Json(tidy(point[axis])) : Json(nullptr);
  }
  return object;
}

Json boxJson(const Box& box) {
  // No move at all gives null; a move that gave no axis a value gives an object whose axes are
  // null.
  if (!box.any) return nullptr;
  return Json{{"min", axes(box.min, box.axes)}, {"max", axes(box.max, box.axes)}};
}

// Seconds and millimetres as they come: the writer formats them.
Json estimateJson(const JobEstimate::Result& result) {
  Json limits = Json::object();
  for (std::size_t i = 0; i < kLimitCount; ++i) {
    if (klipperLimit(static_cast<Limit>(i)) && !result.klipper) continue;
    limits[std::string(limitName(static_cast<Limit>(i)))] = {
        {"value", result.limits[i]}, {"from", std::string(limitSourceName(result.sources[i]))}};
  }
  return {{"seconds", result.seconds},
          {"dwell_seconds", result.dwellSeconds},
          {"filament_mm", result.filament ? Json(*result.filament) : Json(nullptr)},
          {"limits", limits}};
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
        if (estimate_) {
          // Copied into room handed back, so that the steps of the next lines go to room
          // still in this core's cache.
          std::vector<PlanSteps> batch;
          batch.push_back(stepsPool_.take());
          batch.back().steps.assign(tally.planSteps()->steps.begin(),
                                    tally.planSteps()->steps.end());
          batch.back().words.assign(tally.planSteps()->words.begin(),
                                    tally.planSteps()->words.end());
          tally.planSteps()->clear();
          estimateSteps_->add(std::move(batch));
        }
      }}) {}

JsonReport::~JsonReport() = default;

void JsonReport::estimate(const LimitValues& slicer, const LimitValues& options, unsigned threads) {
  estimate_ = std::make_unique<JobEstimate>(slicer, options, threads, &stepsPool_);
  tally_->keepPlanSteps(&stepsPool_);
  // A few blocks' steps wait at most.
  estimateSteps_ = std::make_unique<BackgroundQueue<std::vector<PlanSteps>>>(
      [this](std::vector<PlanSteps>& batch) {
        for (PlanSteps& steps : batch) estimate_->take(std::move(steps));
      },
      4);
}

std::string JsonReport::text(const std::string& file) {
  finish();
  const MoveTally& tally = *tally_;
  const MoveTally::Boxes boxes = tally.boxes();
  Json report;
  report["file"] = file;
  LineCounts counts = lines_.counts();
  counts.add(added_);
  report["lines"] = counts.lines;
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
  report["not_evaluated"] = {{"machine_coordinates", counts.machineLines},
                             {"home", counts.homeLines},
                             {"expressions", counts.expressionLines}};
  report["assumed_origin"] = tally.assumedOrigin();
  if (boxes.routinesMarked) {
    // A slicer's file: the print, as --align and --center place it, and the printer's
    // routines, which stay where its profile put them.
    report["print"] = boxJson(boxes.workBox(tally.sawE()));
    report["routines"] = boxJson(boxes.routines);
  }
  if (estimate_) report["estimate"] = estimateJson(estimate_->result());
  // A file name need not be UTF-8: each byte that is no part of a character becomes U+FFFD.
  return report.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace pathwrangle
