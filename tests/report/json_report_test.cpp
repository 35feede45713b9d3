// The JSON report of small programs, one rule each, read back with a JSON parser.
#include "report/json_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/line_splitter.h"
#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

using Json = nlohmann::json;

// Runs a program through the report in memory, line by line, without the tool or a file. The file
// name is fixed to part.nc, which the comparison of the whole empty report relies on. Text that is
// not valid JSON makes the parse throw, so the calling test fails.
Json reportOf(const std::string& text) {
  JsonReport report;
  report.readWordsAsWritten();
  LineSplitter lines(text);
  // Besides the piece itself, addLine is told whether it is the last one. The two closing-line
  // cases below depend on that flag.
  std::string_view piece;
  while (lines.next(&piece)) report.addLine(piece, lines.atFinalPiece());
  const std::string json = report.text("part.nc");
  // Checked on the raw text because the parser skips trailing whitespace and would not notice a
  // missing newline.
  EXPECT_EQ(json.back(), '\n');
  return Json::parse(json);
}

// A box as the report writes it, null for an axis without a value.
Json box(Json min, Json max) { return Json{{"min", min}, {"max", max}}; }
Json xyz(Json x, Json y, Json z) { return Json{{"x", x}, {"y", y}, {"z", z}}; }

// One program and the box expected under one key of its report. Coordinates are in millimetres
// whatever units the program uses, and a null axis means the report must hold null there, not 0.
struct BoxCase {
  const char* what;
  const char* program;
  const char* key;  // "all", "cutting", "rapid", "extruding" or "tools/N"
  Json expected;
};

// Arcs are the hard part: a box must also take in the points where the arc crosses an axis
// direction from its centre. G2 from 0,0 to 20,0 with I10 has centre 10,0 and radius 10, so it
// passes through 10,10 and the box reaches Y10 although both ends lie at Y0. R-10 from 0,0 to
// 10,10 picks centre 0,10 and turns 270 degrees, through -10,10 and 0,20.
TEST(JsonReport, BoxesFollowTheMovesTheirArcsAndModes) {
  // A box includes the point a move starts from once that is known: the rapid from Z-1 up to Z5
  // brings Z-1 into the rapid box. G92 X0 at X10 makes a later X5 mean place 15. In the G91 cycle
  // R-2 from Z10 gives level 8, and Z-3 from there gives 5. With absolute E, E0.5 after E1 is a
  // retreat, so that move is not extruding. A closing G1 X0 Y0 with nothing after it stays out,
  // leaving the minimum at 5.
  const BoxCase cases[] = {
      {"an arc's bulge", "G0 X0 Y0\nG2 X20 Y0 I10 J0\n", "all",
       box(xyz(0, 0, nullptr), xyz(20, 10, nullptr))},
      {"no quadrant point", "G0 X10 Y0\nG3 X7.0711 Y7.0711 I-10 J0\n", "cutting",
       box(xyz(7.0711, 0, nullptr), xyz(10, 7.0711, nullptr))},
      {"one quadrant point", "G0 X10 Y0\nG3 X-7.0711 Y7.0711 I-10 J0\n", "cutting",
       box(xyz(-7.0711, 0, nullptr), xyz(10, 10, nullptr))},
      {"two quadrant points", "G0 X10 Y0\nG3 X-7.0711 Y-7.0711 I-10 J0\n", "cutting",
       box(xyz(-10, -7.0711, nullptr), xyz(10, 10, nullptr))},
      {"three quadrant points", "G0 X10 Y0\nG3 X7.0711 Y-7.0711 I-10 J0\n", "cutting",
       box(xyz(-10, -10, nullptr), xyz(10, 10, nullptr))},
      {"clockwise: one quadrant point the other way", "G0 X10 Y0\nG2 X-7.0711 Y-7.0711 I-10\n",
       "cutting", box(xyz(-7.0711, -10, nullptr), xyz(10, 0, nullptr))},
      {"a full circle", "G0 X10 Y0\nG2 X10 Y0 I-10 J0\n", "cutting",
       box(xyz(-10, -10, nullptr), xyz(10, 10, nullptr))},
      {"a full circle without end words", "G0 X10 Y0\nG2 I-10\n", "cutting",
       box(xyz(-10, -10, nullptr), xyz(10, 10, nullptr))},
      {"radius form", "G0 X0 Y0\nG2 X20 Y0 R10\n", "cutting",
       box(xyz(0, 0, nullptr), xyz(20, 10, nullptr))},
      {"negative radius: the long arc", "G0 X0 Y0\nG2 X10 Y10 R-10\n", "cutting",
       box(xyz(-10, 0, nullptr), xyz(10, 20, nullptr))},
      {"XZ plane", "G18\nG0 X10 Y0 Z0\nG2 X10 Z0 I-10 K0\n", "cutting",
       box(xyz(-10, 0, -10), xyz(10, 0, 10))},
      {"YZ plane", "G19\nG0 X0 Y10 Z0\nG3 Y10 Z0 J-10 K0\n", "cutting",
       box(xyz(0, -10, -10), xyz(0, 10, 10))},
      {"a helix", "G0 X10 Y0 Z0\nG3 X10 Y0 Z-5 I-10 J0\n", "cutting",
       box(xyz(-10, -10, -5), xyz(10, 10, 0))},
      {"absolute centres", "G90.1\nG0 X10 Y0\nG2 X-10 Y0 I0 J0\n", "cutting",
       box(xyz(-10, -10, nullptr), xyz(10, 0, nullptr))},
      {"increments add up", "G0 X0 Y0\nG91\nG1 X10\nG1 X10\nG1 Y-5\n", "cutting",
       box(xyz(0, -5, nullptr), xyz(20, 0, nullptr))},
      {"inch words in millimetres", "G20\nG0 X1 Y2\nG1 X2\n", "all",
       box(xyz(25.4, 50.8, nullptr), xyz(50.8, 50.8, nullptr))},
      {"G92 after a move renames, the place stays", "G0 X10 Y0\nG92 X0\nG1 X5\n", "all",
       box(xyz(10, 0, nullptr), xyz(15, 0, nullptr))},
      {"homing and machine moves count in no box", "G0 X1 Y1\nG28 X0 Y0\nG53 G0 X-100\n", "all",
       box(xyz(1, 1, nullptr), xyz(1, 1, nullptr))},
      {"firmware settings are no moves", "G0 X1 Y1\nM92 X80 Y80\nM84 X Y\n", "all",
       box(xyz(1, 1, nullptr), xyz(1, 1, nullptr))},
      {"rapids apart", "G0 X0 Y0 Z5\nG1 Z-1\nG1 X10\nG0 Z5\nG0 X50\n", "rapid",
       box(xyz(0, 0, -1), xyz(50, 0, 5))},
      {"cutting apart", "G0 X0 Y0 Z5\nG1 Z-1\nG1 X10\nG0 Z5\nG0 X50\n", "cutting",
       box(xyz(0, 0, -1), xyz(10, 0, 5))},
      {"tools: moves before any T", "G0 X0 Y0\nG1 X5\nT2 M6\nG1 Y7\n", "tools/0",
       box(xyz(0, 0, nullptr), xyz(5, 0, nullptr))},
      {"tools: after T2", "G0 X0 Y0\nG1 X5\nT2 M6\nG1 Y7\n", "tools/2",
       box(xyz(5, 0, nullptr), xyz(5, 7, nullptr))},
      {"absolute E grows", "G0 X0 Y0\nG1 X10 E1\nG0 X50\nG1 X60 E0.5\n", "extruding",
       box(xyz(0, 0, nullptr), xyz(10, 0, nullptr))},
      {"relative E is positive", "M83\nG0 X0 Y0\nG1 X10 E1\nG0 X50\nG1 X60 E0.5\n", "extruding",
       box(xyz(0, 0, nullptr), xyz(60, 0, nullptr))},
      {"G91 makes E relative", "G0 X0 Y0\nG91\nG1 X10 E1\nG1 X10 E0.5\n", "extruding",
       box(xyz(0, 0, nullptr), xyz(20, 0, nullptr))},
      {"a canned cycle drills from R to the bottom",
       "G0 X0 Y0 Z10\nG99 G81 X5 Y5 Z-3 R2\nX10\nG80\n", "cutting",
       box(xyz(5, 5, -3), xyz(10, 5, 2))},
      {"G99 leaves the tool at the R plane", "G0 X0 Y0 Z10\nG99 G81 X5 Y5 Z-3 R2\nG80\nG1 X20\n",
       "cutting", box(xyz(5, 5, -3), xyz(20, 5, 2))},
      {"G98 takes it back to where it started", "G0 X0 Y0 Z10\nG98 G81 X5 Y5 Z-3 R2\nG80\nG1 X20\n",
       "cutting", box(xyz(5, 5, -3), xyz(20, 5, 10))},
      {"G91 canned cycle: R counts from the start level, the depth from R",
       "G0 X0 Y0 Z10\nG91\nG81 X5 Y0 R-2 Z-3\n", "cutting", box(xyz(5, 0, 5), xyz(5, 0, 8))},
      {"G92.1 cancels the G92 offset", "G0 X10 Y0\nG92 X0\nG92.1\nG1 X5\n", "all",
       box(xyz(5, 0, nullptr), xyz(10, 0, nullptr))},
      {"the closing line of a rewritten file", "G1 X5 Y5\nG1 X7 Y7 \nG1 X0 Y0", "all",
       box(xyz(5, 5, nullptr), xyz(7, 7, nullptr))},
      {"a closing line with lines after it counts", "G0 X5 Y5\nG1 X0 Y0\nG0 X1\n", "all",
       box(xyz(0, 0, nullptr), xyz(5, 5, nullptr))},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Json report = reportOf(c.program);
    const std::string key = c.key;
    // A key such as tools/2 is looked up as entry "2" inside the tools object, other keys at the
    // top level. The report is const, so the lookup adds nothing and a case must name a key its
    // program really produces.
    const Json& actual = key.rfind("tools/", 0) == 0 ? report["tools"][key.substr(6)] : report[key];
    // A box without moves is null, and the indexing below needs an object. The assertion leaves
    // the whole test, so later cases do not run after it fails.
    ASSERT_TRUE(actual.is_object()) << report.dump();
    for (const char* end : {"min", "max"}) {
      for (const char* axis : {"x", "y", "z"}) {
        const Json& want = c.expected[end][axis];
        const Json& got = actual[end][axis];
        if (want.is_null()) {
          EXPECT_TRUE(got.is_null()) << end << " " << axis << ": " << got;
        } else {
          // Asserted before the conversion, since get<double> throws on null.
          ASSERT_TRUE(got.is_number()) << end << " " << axis << ": " << report.dump();
          // The tolerance covers programs whose coordinates are themselves rounded, such as 7.0711
          // for 10 times the cosine of 45 degrees.
          EXPECT_NEAR(got.get<double>(), want.get<double>(), 1e-3) << end << " " << axis;
        }
      }
    }
  }
}

TEST(JsonReport, CountsUnitsFeedsAndWhatItCouldNotEvaluate) {
  // The whole object is compared, so a key added to the report, or an extruding box in a program
  // without extrusion, fails here. Boxes and feed are null when nothing was seen, while tools is
  // an empty object.
  const Json empty = reportOf("");
  EXPECT_EQ(empty, Json::parse(R"({"file": "part.nc", "lines": 0, "units": "mm",
      "all": null, "cutting": null, "rapid": null, "tools": {}, "feed": null, "moves": 0,
      "arcs": 0, "not_evaluated": {"machine_coordinates": 0, "home": 0, "expressions": 0},
      "assumed_origin": false})"));

  // Four of the ten lines are moves: the G0, the two G1 with literal words and the G2, which
  // counts as an arc as well. The G53, the G28 and the X#1 lines each go to their own counter
  // instead. Units are mixed because G20 follows moves made under G21.
  const Json counted = reportOf(
      "; start\nG21\nG53 G0 Z0\nG28\nG1 X#1\nG0 X0 Y0 F3000\nG1 X1 F100\nG2 X3 Y0 R1\n"
      "G20\nG1 X1 F10\n");
  EXPECT_EQ(counted["lines"], 10);
  EXPECT_EQ(counted["units"], "mixed");
  EXPECT_EQ(counted["moves"], 4);
  EXPECT_EQ(counted["arcs"], 1);
  // The F3000 on the rapid counts too. F10 under G20 is 254 mm per minute, inside the range, so it
  // changes neither end.
  EXPECT_EQ(counted["feed"], Json::parse(R"({"min": 100, "max": 3000})"));
  EXPECT_EQ(counted["not_evaluated"],
            Json::parse(R"({"machine_coordinates": 1, "home": 1, "expressions": 1})"));
  // Without extruding moves the key is left out, unlike the other boxes, which are null.
  EXPECT_FALSE(counted.contains("extruding"));
  EXPECT_EQ(reportOf("G20\nG1 X1 F10\n")["units"], "inch");
  // Feeds are converted to millimetres even when the file is all in inches: 10 times 25.4 is 254.
  EXPECT_EQ(reportOf("G20\nG1 X1 F10\n")["feed"]["max"], 254);
}

// A line whose positions and codes are literal numbers is followed whatever its feed, speed or
// other axes hold; one whose move rests on a parameter is counted as not evaluated.
TEST(JsonReport, FollowsALineWhoseParametersLeaveItsMoveKnown) {
  struct Case {
    const char* line;
    bool followed;
  };
  // A parameter in F, S or A leaves the arc known. One in I, X, G, P or E makes the report give up
  // the line as a whole.
  const Case cases[] = {
      {"G2 X20 Y0 I10 J0 F#100", true},
      {"G2 X20 Y0 I10 J0 F[#100/3] S#<speed>", true},
      {"G2 X20 Y0 I10 J0 A#1 (turning)", true},
      {"G2 X20 Y0 I#1 J0", false},
      {"G2 X[#2+20] Y0 I10 J0", false},
      {"G#1 X20 Y0 I10 J0", false},
      {"G2 X20 Y0 I10 J0 P#3", false},
      {"G2 X20 Y0 I10 J0 E#4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The last cut reveals where the report believes the tool stands. After a followed arc it runs
    // from 20,0 to 20,-5; after a line given up it starts from the old place 0,0, so X stays at 0.
    const Json report = reportOf(std::string("G0 X0 Y0\n") + c.line + "\nG1 Y-5\n");
    EXPECT_EQ(report["not_evaluated"]["expressions"], c.followed ? 0 : 1);
    EXPECT_EQ(report["arcs"], c.followed ? 1 : 0);
    EXPECT_EQ(report["moves"], c.followed ? 3 : 2);
    // The arc's bulge, and the cut after it from where the arc ended.
    EXPECT_EQ(report["cutting"], c.followed ? box(xyz(0, -5, nullptr), xyz(20, 10, nullptr))
                                            : box(xyz(0, -5, nullptr), xyz(0, 0, nullptr)));
  }
  // Its modes hold for the lines after it.
  EXPECT_EQ(reportOf("G0 X0 Y0\nG91 G1 X5 F#1\nX5\n")["cutting"]["max"]["x"], 10);
}

// The corpus test below uses this flag to leave out files whose box need not move with the
// offsets, so a wrong value here would make that test compare the wrong files.
TEST(JsonReport, SaysWhenItAssumedTheOrigin) {
  EXPECT_FALSE(reportOf("G0 X0 Y0\nG1 X5\n")["assumed_origin"]);
  // Increments from a start no word gave, and from where homing left the machine.
  EXPECT_TRUE(reportOf("G91\nG1 X5\n")["assumed_origin"]);
  EXPECT_TRUE(reportOf("G0 X0 Y0\nG28\nG91\nG1 X5\n")["assumed_origin"]);
  // An absolute move after homing knows where it goes.
  EXPECT_FALSE(reportOf("G28\nG0 X1 Y1\n")["assumed_origin"]);
}


TEST(JsonReport, TheToolPrintsItAloneOrInPlaceOfTheSuccessLines) {
  ScratchDirectory dir;
  // The quotes must be escaped in the JSON for the parsed name to match, and the same characters
  // must survive in the name of the output file.
  const std::string name = "a \"quoted\" & <odd> name.nc";
  dir.write(name, "G0 X0 Y0\nG1 X10 Y-1\n");
  const ToolResult dump = runTool({"-j", name}, inDirectory(dir));
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.err, "");
  const Json report = Json::parse(dump.out);
  EXPECT_EQ(report["file"], name);
  EXPECT_EQ(report["all"]["max"]["x"], 10);
  // With -j alone nothing is written: the input is still the only entry.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{name});

  // The offset applies before the scale: X0 becomes 10 and then 20, X10 becomes 20 and then 40.
  // The other order would give 10 and 30.
  const ToolResult moved = runTool({"-j", "-t", "x:10", "-s", "200", name}, inDirectory(dir));
  EXPECT_EQ(moved.status, 0);
  // Messages about the negative Y-1 go to standard error, which keeps standard output parseable as
  // JSON.
  EXPECT_EQ(moved.err, std::string(messages::kNegativeValue) + "\n" +
                           messages::negativeValuesScaled(1, 2) + "\n");
  const Json rewritten = Json::parse(moved.out);
  EXPECT_EQ(rewritten["all"]["min"]["x"], 20);
  EXPECT_EQ(rewritten["all"]["max"]["x"], 40);
  EXPECT_EQ(rewritten["all"]["min"]["y"], -2);
  EXPECT_EQ(rewritten["moves"], 2);  // the closing line is left out
  // The report replaces only the success lines; the rewritten program is still saved next to the
  // input.
  EXPECT_TRUE(dir.exists("a \"quoted\" & <odd> name_scaled-200pct.gcode"));

  const std::string refusal = "pathwrangle: " + std::string(messages::kJsonAndGCode) + "\n";
  ToolRun piped = inDirectory(dir);
  piped.standardInput = "G1 X1\n";
  // The report and the G-code cannot share standard output. That clash arises from -o - and, in
  // the next check, from reading standard input with no -o given.
  EXPECT_EQ(runTool({"-j", "-t", "x:1", "-o", "-", name}, inDirectory(dir)).err, refusal);
  EXPECT_EQ(runTool({"-j", "-t", "x:1", "-"}, piped).err, refusal);
  // Naming an output file frees standard output for the report, so the same piped input is
  // accepted.
  const ToolResult toFile = runTool({"-j", "-t", "x:1", "-o", "out.nc", "-"}, piped);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(Json::parse(toFile.out)["all"]["max"]["x"], 2);
}

// For every file of the corpus, the box of all moves of a run with -t is the input's box
// moved by the offsets (in the file's own units). Increments from an origin the report had to
// assume do not move, by design: such a file runs from wherever the tool stands.
TEST(JsonReport, TheBoxOfEveryCorpusFileMovesWithTheOffsets) {
  const std::vector<testing::CorpusFile> corpus = corpusFiles();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the source tree";
  int checked = 0;
  int skipped = 0;
  for (const testing::CorpusFile& file : corpus) {
    SCOPED_TRACE(file.name);
    // A fresh directory per file keeps the output of one run away from the next, as the input is
    // called job.nc each time.
    ScratchDirectory dir;
    dir.write("job.nc", file.content);
    const ToolResult before = runTool({"-j", "job.nc"}, inDirectory(dir));
    ASSERT_EQ(before.status, 0) << before.err;
    const ToolResult after = runTool({"-j", "-t", "x:3,y:-4,z:2", "job.nc"}, inDirectory(dir));
    ASSERT_EQ(after.status, 0) << after.err;
    const Json a = Json::parse(before.out);
    const Json b = Json::parse(after.out);
    // Files in mixed units have no single factor for the shift, and a null box has nothing to
    // compare.
    if (a["units"] == "mixed" || a["all"].is_null() || a["assumed_origin"] == true) {
      ++skipped;
      continue;
    }
    ++checked;
    // Offsets are in the file's units but the report is in millimetres, so for an inch file x:3
    // must show up as 76.2.
    const double unit = a["units"] == "inch" ? 25.4 : 1.0;
    const double shift[3] = {3 * unit, -4 * unit, 2 * unit};
    const char* names[3] = {"x", "y", "z"};
    for (const char* end : {"min", "max"}) {
      for (int axis = 0; axis < 3; ++axis) {
        const Json& was = a["all"][end][names[axis]];
        const Json& now = b["all"][end][names[axis]];
        // An axis without a value must stay without one: an offset may not invent a position.
        ASSERT_EQ(was.is_null(), now.is_null()) << end << names[axis];
        if (was.is_null()) continue;
        // The allowance is a thousandth of the file's unit plus a millionth of the coordinate. At
        // 1000 mm in an inch file that is 0.0254 plus 0.001.
        EXPECT_NEAR(now.get<double>(), was.get<double>() + shift[axis],
                    1e-3 * unit + 1e-6 * std::fabs(was.get<double>()))
            << end << " " << names[axis];
      }
    }
  }
  // The property must have been checked on most of the corpus, not skipped.
  EXPECT_GT(checked, skipped);
}

}  // namespace
}  // namespace pathwrangle
