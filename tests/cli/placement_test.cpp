// Placing the job with --align and --center, as a user runs them: the rewritten file's report
// shows its work box where it was asked.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

using Json = nlohmann::json;

ToolResult runIn(const ScratchDirectory& dir, const std::vector<std::string>& args) {
  return runTool(args, testing::inDirectory(dir));
}

std::string corpusFile(const std::string& name) {
  for (const testing::CorpusFile& file : testing::corpusFiles()) {
    if (file.name == name) return file.content;
  }
  return "";
}

// The corner or the centre of the box `box` of a JSON report.
double anchorOf(const Json& box, const char* axis, bool centre) {
  const double low = box["min"][axis].get<double>();
  const double high = box["max"][axis].get<double>();
  return centre ? (low + high) / 2.0 : low;
}

TEST(Placement, PutsTheWorkBoxOfRealFilesWhereAsked) {
  const struct {
    const char* file;
    const char* box;  // the work box the report shows: cutting, or extruding for a printer
    std::vector<std::string> args;
    bool centre;
    double x, y;  // where the box lands, in millimetres
  } cases[] = {
      // An inch file: a place without a unit is in inches.
      {"LinuxCNC_linuxcnc_arcspiral.ngc", "cutting", {"--align", "10mm,20mm"}, false, 10, 20},
      {"LinuxCNC_linuxcnc_arcspiral.ngc", "cutting", {"--align", "1,2"}, false, 25.4, 50.8},
      {"LinuxCNC_linuxcnc_arcspiral.ngc", "cutting", {"-s", "50", "--center", "0,0"}, true, 0, 0},
      {"grbl_grbl_braid_cut2d.gcode",
       "cutting",
       {"-t", "z:1", "--center", "110,110"},
       true,
       110,
       110},
      {"OctoPrint_OctoPrint_bp_case.gcode",
       "extruding",
       {"--center", "110mm,110mm"},
       true,
       110,
       110},
      {"OctoPrint_OctoPrint_bp_case.gcode",
       "extruding",
       {"-s", "150", "--align", "5,5"},
       false,
       5,
       5},
      {"cncjs_cncjs_jsdc-laser.gcode", "cutting", {"--align", "0,0"}, false, 0, 0},
      {"fragmuffin_pygcode_Trispokedovetiles_laser.tap",
       "cutting",
       {"--center", "1in,2in"},
       true,
       25.4,
       50.8},
      {"cncjs_gcode-parser_circle-inch.gcode", "cutting", {"--align", "1,2"}, false, 25.4, 50.8},
      {"cncjs_gcode-parser_circle-inch.gcode",
       "cutting",
       {"-s", "200", "--center", "30mm,-1in"},
       true,
       30,
       -25.4},
  };
  for (const auto& c : cases) {
    const std::string content = corpusFile(c.file);
    if (content.empty()) GTEST_SKIP() << "no corpus beside the source tree";
    // -k writes the placed numbers from their text, rounded to 3 decimals in mm and 4 in
    // inches (1.3 um): the place must come out the same.
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + " " + c.args.back() + (keep ? " -k" : ""));
      ScratchDirectory dir;
      dir.write("job.nc", content);
      std::vector<std::string> args = c.args;
      if (keep) args.push_back("-k");
      args.insert(args.end(), {"-j", "-o", "out.nc", "job.nc"});
      const ToolResult placed = runIn(dir, args);
      ASSERT_EQ(placed.status, 0) << placed.err;
      const Json report = Json::parse(placed.out);
      // The report of the result, and that of the file written, read again, agree.
      const Json again = Json::parse(runIn(dir, {"-j", "out.nc"}).out)[c.box];
      const double tolerance = keep ? 2e-3 : 1e-3;
      for (const char* axis : {"x", "y"}) {
        EXPECT_NEAR(anchorOf(again, axis, c.centre), anchorOf(report[c.box], axis, c.centre),
                    tolerance);
      }
      if (!keep) {
        EXPECT_EQ(again, report[c.box]);
      }
      const Json& box = report[c.box];
      EXPECT_NEAR(anchorOf(box, "x", c.centre), c.x, tolerance);
      EXPECT_NEAR(anchorOf(box, "y", c.centre), c.y, tolerance);
    }
  }
}

TEST(Placement, KeepsZAndTheShapeAndNamesTheOutput) {
  ScratchDirectory dir;
  dir.write("part.nc",
            "G21 G90\nG0 X50 Y50 Z5\nG1 Z-1 F100\nG1 X60\nG2 X70 Y50 I5 J0\nG1 Y40\nG0 Z5\n");
  const ToolResult result = runIn(dir, {"--align", "0,0", "part.nc"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The cutting box starts at (50, 40) and the arc bulges to Y 55: the job moves by -50, -40,
  // and says so; with no scale asked for, no scale is mentioned.
  EXPECT_EQ(result.out, messages::placed("X-50 Y-40") + "\n");
  EXPECT_EQ(dir.read("part_placed.gcode"),
            "G21 G90 \nG0 X0 Y10 Z5 \nG1 Z-1 F100 \nG1 X10 \nG2 X20 Y10 I5 J0 \nG1 Y0 \n"
            "G0 Z5 \nG1 X0 Y0");
  // Scaled and placed: the scale names the file.
  EXPECT_EQ(runIn(dir, {"-q", "-s", "200", "--center", "0,0", "part.nc"}).status, 0);
  EXPECT_TRUE(dir.exists("part_scaled-200pct.gcode"));
}

TEST(Placement, RefusesWhatItCannotDoInOneLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--align", "10,10", "-t", "x:1"}, std::string(messages::kPlaceAndMove)},
      {{"-t", "z:1,y:2", "--center", "10,10"}, std::string(messages::kPlaceAndMove)},
      {{"--align", "1,1", "--center", "1,1"}, std::string(messages::kAlignAndCenter)},
      {{"--align", "10"}, messages::invalidPlace("--align", "10", messages::kPlaceNeedsTwoAmounts)},
      {{"--center", "10cm,1"},
       messages::invalidPlace("--center", "10cm,1", "'10cm': " + std::string(messages::kNotAUnit))},
      {{"--align", "a,1"},
       messages::invalidPlace("--align", "a,1", "'a': " + std::string(messages::kNotANumber))},
      {{"--within", "0:10"},
       messages::invalidPlace("--within", "0:10", messages::kWithinNeedsRanges)},
      {{"--within", "0:10,5:1"},
       messages::invalidPlace("--within", "0:10,5:1", messages::kWithinNeedsRanges)},
      {{"--within", "0:10,0:10,0"},
       messages::invalidPlace("--within", "0:10,0:10,0", messages::kWithinNeedsRanges)},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    ScratchDirectory dir;
    dir.write("part.nc", "G1 X1\n");
    std::vector<std::string> all = args;
    all.push_back("part.nc");
    const ToolResult result = runIn(dir, all);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pathwrangle: " + message + "\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
  }
  // A long option without its argument.
  ScratchDirectory dir;
  const ToolResult missing = runIn(dir, {"--align"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Option --align requires an argument.\n"), std::string::npos);
}

TEST(Placement, RefusesAStreamWhichCannotBeReadTwice) {
  ScratchDirectory dir;
  testing::ToolRun how = testing::inDirectory(dir);
  how.standardInput = "G1 X1 Y1\nG1 X2 Y2\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--align", "0,0", "-"},
        std::vector<std::string>{"--center", "0,0", "-o", "out.nc", "-"}}) {
    const ToolResult result = runTool(args, how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pathwrangle: " + std::string(messages::kPlaceNeedsAFile) + "\n");
    EXPECT_TRUE(dir.entries().empty());
  }
}

// With -k a file need not be UTF-8 and only CR and LF break its lines: it is measured and
// checked as it is rewritten, or it would be written unplaced, or outside the box, as if all
// were well.
TEST(Placement, MeasuresKeptBytesAsTheyAreRewritten) {
  ScratchDirectory dir;
  dir.write("job.nc", "G21 G90\nG1 X10 Y10 (caf\xE9 \x0B)\rG1 X20 Y30\n");
  for (const char* threads : {"1", "4"}) {
    const ToolResult placed =
        runIn(dir, {"-J", threads, "-q", "-k", "--align", "0,0", "-o", "placed.nc", "job.nc"});
    EXPECT_EQ(placed.status, 0) << placed.err;
    EXPECT_EQ(dir.read("placed.nc"), "G21 G90\nG1 X0 Y0 (caf\xE9 \x0B)\rG1 X10 Y20\n");
    for (const char* output : {"out.nc", "-"}) {
      const ToolResult checked = runIn(
          dir, {"-J", threads, "-k", "-t", "x:1", "--within", "0:15,0:15", "-o", output, "job.nc"});
      EXPECT_EQ(checked.status, 1) << output;
      EXPECT_EQ(checked.out, "");
      EXPECT_EQ(checked.err, "pathwrangle: line 3: X reaches 21, 6 beyond 15\n");
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"job.nc", "placed.nc"}));
    }
  }
}

// A 20 x 20 square from (10, 10), its right side a half circle that bulges to X 40, with a
// rapid up to Z 25 and one back to the origin.
TEST(Within, NamesTheFirstLineThatLeavesTheBox) {
  const char* const kJob =
      "G21 G90\n"            // line 1
      "G0 X10 Y10 Z5\n"      // line 2
      "G1 Z-1 F300\n"        // line 3
      "G1 X30\n"             // line 4
      "G3 X30 Y30 I0 J10\n"  // line 5: a half circle to the right, bulging to X 40
      "G1 X10\n"             // line 6
      "G1 Y10\n"             // line 7
      "G0 Z25\n"             // line 8: the rapid up
      "G0 X0 Y0\n";          // line 9
  const struct {
    std::vector<std::string> args;
    std::string leaving;  // "" when it fits
  } cases[] = {
      {{"--within", "0:40,0:30"}, ""},
      {{"--within", "0:40,0:30,-1:25"}, ""},
      // The arc's ends are at X 30; only its bulge reaches X 40.
      {{"--within", "0:35,0:30"}, messages::leavesBox(5, 'X', "40", "5", "35")},
      // Only the rapid reaches Z 25.
      {{"--within", "0:40,0:30,-1:20"}, messages::leavesBox(8, 'Z', "25", "5", "20")},
      {{"--within", "5:40,0:30"}, messages::leavesBox(9, 'X', "0", "5", "5")},
      // Limits with units: 1 inch is 25.4 mm.
      {{"--within", "0:40,0:1in"}, messages::leavesBox(5, 'Y', "1.1811", "0.1811", "1")},
      // After the transform: moved 5 to the right, the bulge reaches 45.
      {{"-t", "x:5", "--within", "0:42,0:30"}, messages::leavesBox(5, 'X', "45", "3", "42")},
      {{"-s", "50", "--within", "0:20,0:15"}, ""},
      {{"--center", "110,110", "--within", "0:220,0:220"}, ""},
      {{"--align", "200,0", "--within", "0:220,0:220"},
       messages::leavesBox(5, 'X', "230", "10", "220")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args.front());
    const bool transform = c.args.size() > 2;
    for (const char* output : {"out.nc", "-"}) {
      if (!transform && std::string(output) == "-") continue;
      ScratchDirectory dir;
      dir.write("job.nc", kJob);
      std::vector<std::string> args = c.args;
      if (transform) args.insert(args.end(), {"-q", "-o", output});
      // A rewrite writes the picture only for a job that fits; a dump, which only checks,
      // writes it either way.
      if (std::string(output) != "-") args.insert(args.end(), {"-g", "job.svg"});
      args.push_back("job.nc");
      const ToolResult result = runIn(dir, args);
      if (c.leaving.empty()) {
        EXPECT_EQ(result.status, 0) << result.err;
        if (!transform) {
          EXPECT_NE(result.out.find(messages::kFits), std::string::npos);
        }
        EXPECT_EQ(dir.exists("job.svg"), std::string(output) != "-");
      } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "pathwrangle: " + c.leaving + "\n");
        // Nothing is written, and the report of a dump is printed before the verdict.
        if (transform) {
          EXPECT_EQ(result.out, "");
        }
        const std::vector<std::string> written =
            transform ? std::vector<std::string>{"job.nc"}
                      : std::vector<std::string>{"job.nc", "job.svg"};
        EXPECT_EQ(dir.entries(), written);
      }
    }
  }
}

// A line whose feed alone is a parameter moves as any other: checked and measured by the run
// whether it is only checked, rewritten on one thread or in blocks, or read from a stream.
TEST(Within, ChecksAndMeasuresALineWhoseFeedIsAParameter) {
  // Line 4: a half circle to the right of X 30, bulging to X 40.
  const std::string job = "G21 G90\nG0 X10 Y10\nG1 X30 F300\nG3 X30 Y30 I0 J10 F#1\nG1 X10\n";
  const std::string leaving = messages::leavesBox(4, 'X', "40", "5", "35");
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"--within", "0:35,0:35", "job.nc"}, leaving},
      {{"-i", "-", "--within", "0:35,0:35"}, leaving},
      {{"-t", "x:0.5", "-o", "out.nc", "--within", "0:35.5,0:35", "job.nc"},
       messages::leavesBox(4, 'X', "40.5", "5", "35.5")},
      {{"-t", "x:0", "-o", "-", "--within", "0:35,0:35", "job.nc"}, leaving},
  };
  for (const char* threads : {"1", "4"}) {
    for (const auto& [run, expected] : runs) {
      SCOPED_TRACE(std::string(threads) + " " + run.front());
      ScratchDirectory dir;
      dir.write("job.nc", job);
      testing::ToolRun how = testing::inDirectory(dir);
      how.environment.emplace_back("PATHWRANGLE_BLOCK_BYTES", "16");
      how.standardInput = job;
      std::vector<std::string> args = {"-q", "-J", threads};
      args.insert(args.end(), run.begin(), run.end());
      const ToolResult result = runTool(args, how);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "pathwrangle: " + expected + "\n");
    }
    // Centred by the box its bulge reaches, X 10 to 40.
    ScratchDirectory dir;
    dir.write("job.nc", job);
    testing::ToolRun how = testing::inDirectory(dir);
    how.environment.emplace_back("PATHWRANGLE_BLOCK_BYTES", "16");
    const ToolResult placed =
        runTool({"-q", "-J", threads, "--center", "0,0", "-o", "-", "job.nc"}, how);
    EXPECT_EQ(placed.status, 0) << placed.err;
    EXPECT_NE(placed.out.find("\nG0 X-15 Y-10 \n"), std::string::npos) << placed.out;
  }
}

TEST(Within, ChecksStandardInputAsItIsRewritten) {
  ScratchDirectory dir;
  testing::ToolRun how = testing::inDirectory(dir);
  how.standardInput = "G0 X1 Y1\nG1 X5\nG1 X9\n";
  const ToolResult leaves =
      runTool({"-t", "x:2", "--within", "0:10,0:10", "-o", "out.nc", "-"}, how);
  EXPECT_EQ(leaves.status, 1);
  EXPECT_EQ(leaves.err, "pathwrangle: " + messages::leavesBox(3, 'X', "11", "1", "10") + "\n");
  EXPECT_TRUE(dir.entries().empty());
  const ToolResult fits =
      runTool({"-q", "-t", "x:1", "--within", "0:10,0:10", "-o", "out.nc", "-"}, how);
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(dir.read("out.nc"), "G0 X2 Y1 \nG1 X6 \nG1 X10 \nG1 X0 Y0");
  // On standard output the whole file would be checked first, which a stream cannot be.
  const ToolResult streamed = runTool({"-t", "x:1", "--within", "0:10,0:10", "-"}, how);
  EXPECT_EQ(streamed.status, 1);
  EXPECT_EQ(streamed.err, "pathwrangle: " + std::string(messages::kWithinNeedsAFile) + "\n");
}

TEST(Within, TakesLimitsWithoutAUnitInTheUnitsOfEachLine) {
  ScratchDirectory dir;
  dir.write("job.nc", "G20\nG0 X1 Y1\nG1 X3\nG21\nG1 X60\n");
  // Line 5 is in millimetres: the start of its move, 3 inches, is 76.2 there.
  EXPECT_EQ(runIn(dir, {"--within", "0:3,0:3", "job.nc"}).err,
            "pathwrangle: " + messages::leavesBox(5, 'X', "76.2", "73.2", "3") + "\n");
  EXPECT_EQ(runIn(dir, {"--within", "0:80mm,0:1in", "job.nc"}).status, 0);
  EXPECT_EQ(runIn(dir, {"--within", "0:2in,0:3", "job.nc"}).err,
            "pathwrangle: " + messages::leavesBox(3, 'X', "3", "1", "2") + "\n");
  // With -j the verdict goes to standard error, after the report.
  const ToolResult json = runIn(dir, {"-j", "--within", "0:80mm,0:1in", "job.nc"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, std::string(messages::kFits) + "\n");
  EXPECT_TRUE(Json::accept(json.out));
}

// The edges of the box hold to the last decimal the file holds, and each limit keeps its own
// unit.
TEST(Within, TakesEachLimitAsWrittenToItsLastDecimal) {
  const struct {
    const char* job;
    const char* within;
    std::string leaving;  // "" when it fits
  } cases[] = {
      {"G1 X5 Y5\n", "1:20mm,0:10", ""},
      {"G1 X220 Y1\n", "0:220,0:220", ""},
      {"G1 X220.05 Y1\n", "0:220,0:220", messages::leavesBox(1, 'X', "220.05", "0.05", "220")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.job) + c.within);
    ScratchDirectory dir;
    dir.write("job.nc", c.job);
    const ToolResult result = runIn(dir, {"--within", c.within, "job.nc"});
    EXPECT_EQ(result.status, c.leaving.empty() ? 0 : 1) << result.err;
    EXPECT_EQ(result.err, c.leaving.empty() ? "" : "pathwrangle: " + c.leaving + "\n");
  }
}

}  // namespace
}  // namespace pathwrangle
