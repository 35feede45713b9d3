#include "report/work_box.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "model/GCodeArray.h"
#include "platform/line_splitter.h"
#include "report/json_report.h"
#include "rewrite/line_transform.h"
#include "rewrite/placement.h"
#include "tests/support/tool_names.h"

namespace pathwrangle {
namespace {

using Json = nlohmann::json;

// Blocks of about `bytes` each, the first too.
BlockCut cutOf(std::size_t bytes) {
  BlockCut cut;
  cut.first = cut.size = bytes;
  return cut;
}

// The JSON report of `text`, as the tool prints it of a file it wrote.
Json reportOf(const std::string& text) {
  JsonReport report;
  LineSplitter lines(text);
  std::string_view piece;
  while (lines.next(&piece)) report.addLine(piece, lines.atFinalPiece());
  return Json::parse(report.text("job.nc"));
}

Json boxJson(const Box& box) {
  if (!box.any) return nullptr;
  Json json;
  for (int axis = 0; axis < 3; ++axis) {
    const char* name = axis == 0 ? "x" : axis == 1 ? "y" : "z";
    const bool has = (box.axes >> axis & 1u) != 0;
    json["min"][name] = has ? Json(box.min[axis]) : Json(nullptr);
    json["max"][name] = has ? Json(box.max[axis]) : Json(nullptr);
  }
  return json;
}

// The two boxes agree, each value within `tolerance` (per thousand of its size) of `want`'s.
void expectNear(const Json& got, const Json& want, double tolerance, const std::string& what) {
  ASSERT_EQ(got.is_null(), want.is_null()) << what;
  if (want.is_null()) return;
  for (const char* end : {"min", "max"}) {
    for (const char* axis : {"x", "y", "z"}) {
      ASSERT_EQ(got[end][axis].is_null(), want[end][axis].is_null()) << what << end << axis;
      if (want[end][axis].is_null()) continue;
      const double value = want[end][axis].get<double>();
      EXPECT_NEAR(got[end][axis].get<double>(), value, tolerance * (1 + std::fabs(value) / 1000))
          << what << " " << end << " " << axis;
    }
  }
}

// A random program of moves, arcs, holes, unit and mode changes, in the clothes real files
// wear: comments, CR LF, a byte-order mark, a closing line, no last line break.
std::string randomProgram(std::mt19937* random, bool placedFirst) {
  // Away from the origin, so that a closing line "G1 X0 Y0" counted by mistake shows.
  std::uniform_int_distribution<int> value(10, 60);
  std::uniform_int_distribution<int> kind(0, 11);
  const auto n = [&] { return std::to_string(value(*random)); };
  std::string text = (*random)() % 4 == 0 ? "\xEF\xBB\xBF" : "";
  const char* const end = (*random)() % 3 == 0 ? "\r\n" : "\n";
  if (placedFirst) text += "G90 G0 X" + n() + " Y" + n() + " Z" + n() + end;
  for (int line = 0; line < 60; ++line) {
    switch (kind(*random)) {
      case 0:
        text += "; a comment";
        break;
      case 1:
        text += (*random)() % 2 ? "G20" : "G21";
        break;
      case 2:
        text += (*random)() % 2 ? "G91" : "G90";
        break;
      case 3:
        text += "G0 X" + n() + " Y" + n();
        break;
      case 4:
        text += "G1 X" + n() + " Y" + n() + " E" + n() + " F900 (feed)";
        break;
      case 5:
        text += "G2 X" + n() + " Y" + n() + " I" + n() + " J" + n();
        break;
      case 6:
        text += "G3 X" + n() + " Y" + n() + " R" + n();
        break;
      case 7:
        text += "G81 X" + n() + " Y" + n() + " Z-3 R2";
        break;
      case 8:
        text += "G80";
        break;
      case 9:
        text += "G1 Z" + n();
        break;
      case 10:
        text += "";
        break;
      default:
        text += "M3 S1000 G1 X" + n();
        break;
    }
    text += end;
  }
  text += "G1 X0 Y0";
  if ((*random)() % 2) text += end;
  return text;
}

// Whatever pieces the file is parsed in, the boxes measured are those the JSON report shows of
// the file rewritten.
TEST(WorkBox, MeasuresTheBoxesTheReportShowsOfTheRewrittenFile) {
  std::mt19937 random(24);
  testing::ScratchDirectory dir;
  for (int program = 0; program < 60; ++program) {
    const std::string input = randomProgram(&random, false);
    dir.write("job.nc", input);
    const Offsets offsets = parseOffsets(program % 2 ? "x:3mm,y:-0.5in,z:1" : "e:1");
    const float factor = program % 3 == 0 ? 1.5f : 1.0f;
    GCodeArray record;
    std::string output;
    transformLines(input, offsets, factor, false, &record, &output);
    const Json want = reportOf(output);
    for (const std::size_t bytes : {1, 29, 1 << 20}) {
      // On the caller's thread alone, and with blocks parsed on others.
      const unsigned threads = bytes == 29 ? 1 : 4;
      SCOPED_TRACE("program " + std::to_string(program) + ", blocks of " + std::to_string(bytes));
      const std::optional<ResultBoxes> measured = measureResult(
          dir.file("job.nc"), offsets, ScaleFactors::uniform(factor), false, threads, cutOf(bytes));
      ASSERT_TRUE(measured.has_value());
      // Inch lines are written to four decimals of an inch.
      expectNear(boxJson(measured->boxes.all), want["all"], 2e-3, "all");
      expectNear(boxJson(measured->boxes.cutting), want["cutting"], 2e-3, "cutting");
      // The report shows the extruding box only of a file with E words.
      expectNear(boxJson(measured->boxes.extruding),
                 want.contains("extruding") ? want["extruding"] : Json(nullptr), 2e-3, "extruding");
      EXPECT_EQ(measured->inches, want["units"] == "inch");
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_FALSE(
      measureResult(dir.file("none.nc"), {}, ScaleFactors::uniform(1.0f), false, 4).has_value());
  dir.write("bad.nc", "G1 X1\n\xFF\n");
  EXPECT_FALSE(
      measureResult(dir.file("bad.nc"), {}, ScaleFactors::uniform(1.0f), false, 4).has_value());
}

// Placed by the amounts measured, a program's work box lands where it was asked, in whatever
// units its lines are and whatever the scale.
TEST(WorkBox, PlacingAmountsPutTheWorkBoxWhereAsked) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> target(-100, 100);
  testing::ScratchDirectory dir;
  for (int program = 0; program < 200; ++program) {
    const std::string input = randomProgram(&random, true);
    dir.write("job.nc", input);
    const Offsets offsets = parseOffsets(program % 2 ? "z:1,x:0" : "z:-2mm");
    const ScaleFactors factors = ScaleFactors::uniform(program % 3 == 0 ? -1.5f : 0.5f);
    PlaceRequest request;
    request.anchor = program % 2 ? PlaceRequest::Anchor::kCentre : PlaceRequest::Anchor::kLowerLeft;
    request.x = UnitAmount{static_cast<float>(target(random)), AmountUnit::kMillimetre};
    request.y = UnitAmount{static_cast<float>(target(random)) / 10, AmountUnit::kInch};
    const std::optional<ResultBoxes> measured =
        measureResult(dir.file("job.nc"), offsets, factors, false, 1 + program % 3, cutOf(256));
    ASSERT_TRUE(measured.has_value());
    const Box& box = measured->workBox();
    Offsets placed = offsets;
    for (const Offset& offset :
         placingOffsets(request, box.min, box.max, box.axes, measured->inches)) {
      placed.push_back(offset);
    }
    GCodeArray record;
    std::string output;
    transformLines(input, placed, factors, false, &record, &output);
    const Json report = reportOf(output);
    const Json& work = report.contains("extruding") && report["extruding"].is_object()
                           ? report["extruding"]
                           : report["cutting"];
    ASSERT_TRUE(work.is_object()) << input;
    const bool centre = request.anchor == PlaceRequest::Anchor::kCentre;
    const auto anchor = [&](const char* axis) {
      const double low = work["min"][axis].get<double>();
      return centre ? (low + work["max"][axis].get<double>()) / 2 : low;
    };
    // Inch lines are written to four decimals of an inch.
    EXPECT_NEAR(anchor("x"), request.x.value, 2e-3) << input;
    EXPECT_NEAR(anchor("y"), request.y.value * 25.4, 2e-3) << input;
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace pathwrangle
