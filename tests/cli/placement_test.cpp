// Placing the job with --align and --center, as a user runs them: the rewritten file's report
// shows its work box where it was asked.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/tool_runner.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

using Json = nlohmann::json;
using testing::runTool;
using testing::ScratchDirectory;
using testing::ToolResult;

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
    SCOPED_TRACE(std::string(c.file) + " " + c.args.back());
    ScratchDirectory dir;
    dir.write("job.nc", content);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-j", "-o", "out.nc", "job.nc"});
    const ToolResult placed = runIn(dir, args);
    ASSERT_EQ(placed.status, 0) << placed.err;
    const Json report = Json::parse(placed.out);
    // The report of the result, and that of the file written, read again, agree.
    EXPECT_EQ(Json::parse(runIn(dir, {"-j", "out.nc"}).out)[c.box], report[c.box]);
    const Json& box = report[c.box];
    EXPECT_NEAR(anchorOf(box, "x", c.centre), c.x, 1e-3);
    EXPECT_NEAR(anchorOf(box, "y", c.centre), c.y, 1e-3);
  }
}

TEST(Placement, KeepsZAndTheShapeAndNamesTheOutput) {
  ScratchDirectory dir;
  dir.write("part.nc",
            "G21 G90\nG0 X50 Y50 Z5\nG1 Z-1 F100\nG1 X60\nG2 X70 Y50 I5 J0\nG1 Y40\nG0 Z5\n");
  const ToolResult result = runIn(dir, {"--align", "0,0", "part.nc"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            std::string(messages::kDefaultScale) + "\n" + std::string(messages::kPlaced) + "\n");
  // The cutting box starts at (50, 40) and the arc bulges to Y 55: the job moves by -50, -40.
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

}  // namespace
}  // namespace pathwrangle
