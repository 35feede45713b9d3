// Turning and mirroring as a user runs them, and the traps of -s that they make avoidable:
// names, notices, refusals, and the job placed after it is turned.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

using Json = nlohmann::json;

// Runs the tool with the scratch directory as its working directory, so bare names such as
// part.nc, and output names the tool derives from them, resolve inside it.
ToolResult runIn(const ScratchDirectory& dir, const std::vector<std::string>& args) {
  return runTool(args, testing::inDirectory(dir));
}

const std::string kRouter = "G21 G90\nG0 Z20\nG0 X10 Y0\nG1 Z-1 F100\nG1 X30 Y10\nG0 Z20\n";
// The same without a negative value, which -s warns about.
const std::string kAbove = "G21 G90\nG0 Z20\nG0 X10 Y0\nG1 Z1 F100\nG1 X30 Y10\n";
const std::string kPrinter = "G21 G90\nM82\nG1 Z0.2 F1200\nG1 X10 Y10 E1\nG1 X20 E2\n";
// Its E words stand on lines with parameters only.
const std::string kPrinterParameters = "G21 G90\nM82\nG1 Z0.2 F1200\nG1 X1 E5 P[5]\n";

TEST(Turn, NamesTheOutputForWhatWasDone) {
  const struct {
    std::vector<std::string> args;
    const char* name;
    std::string out;
  } cases[] = {
      {{"-r", "90"}, "part_turned-90deg.gcode", "Gcode turned.\n"},
      {{"-r", "-22.5@1,2"}, "part_turned--22.5deg.gcode", "Gcode turned.\n"},
      {{"-m", "x"}, "part_mirrored-x.gcode", "Gcode mirrored.\n"},
      {{"-m", "Y@10mm"}, "part_mirrored-y.gcode", "Gcode mirrored.\n"},
      {{"-s", "50", "-p", "-r", "180", "-m", "y"},
       "part_scaled-50pct_turned-180deg_mirrored-y.gcode",
       "Gcode succesfully scaled.\nGcode turned.\nGcode mirrored.\n"},
      {{"-t", "z:1", "-m", "x"},
       "part_translated_mirrored-x.gcode",
       "Gcode succesfully translated.\nGcode mirrored.\n"},
      // The cutting box, turned, is X-10:0, Y10:30: its centre moves by X5 Y-20.
      {{"--center", "0,0", "-r", "90"},
       "part_placed_turned-90deg.gcode",
       messages::placed("X5 Y-20") + "\nGcode turned.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("part.nc", kRouter);
    std::vector<std::string> args = {"part.nc"};
    args.insert(args.begin(), c.args.begin(), c.args.end());
    const ToolResult result = runIn(dir, args);
    EXPECT_EQ(result.status, 0) << result.err;
    // Only a translation without a scale says that no scale applies.
    const bool translated = c.args[0] == "-t";
    EXPECT_EQ(result.out, (translated ? std::string(messages::kDefaultScale) + "\n" : "") + c.out);
    EXPECT_TRUE(dir.exists(c.name));
  }
}

// A bad option must fail before any output: status 1, empty stdout, one prefixed line on stderr.
TEST(Turn, OptionErrorsAreOneLineAndWriteNothing) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-r", "ninety"}, "invalid turn 'ninety': not a number"},
      {{"-r", "90@5"}, "invalid turn '90@5': give the centre as @X,Y"},
      {{"-r", "90@5,1ft"}, "invalid turn '90@5,1ft': only mm or in may follow the number"},
      {{"-r", "1e999"}, "invalid turn '1e999': not a finite number"},
      {{"-m", "z"}, "invalid mirror 'z': give x or y, then @C if wanted"},
      {{"-m", "x5"}, "invalid mirror 'x5': give x or y, then @C if wanted"},
      {{"-m", "x@"}, "invalid mirror 'x@': not a number"},
      {{"-s", "0"}, std::string(messages::kZeroScale)},
      {{"-s", "-0"}, std::string(messages::kZeroScale)},
      {{"-s", "0x10"}, std::string(messages::kZeroScale)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ScratchDirectory dir;
    dir.write("part.nc", kRouter);
    std::vector<std::string> args = {"part.nc"};
    args.insert(args.begin(), c.args.begin(), c.args.end());
    const ToolResult result = runIn(dir, args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pathwrangle: " + c.error + "\n");
    // Comparing the whole listing also catches a partly written or temporary file left behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
  }
}

TEST(Turn, RefusalsNameTheLineAndWriteNothing) {
  const struct {
    const char* input;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"G0 Z5\nG1 X10\n", {"-r", "90"}, messages::unknownPosition(2)},
      {"G0 X0 Y0\nG18 G2 X10 Z0 I5 K0\n", {"-r", "45"}, messages::turnedArc(2)},
      {kRouter.c_str(), {"-s", "-50"}, messages::negativeScaleWithZ(2)},
      {"G0 X1 Y1\nG1 X5 Z-1\n", {"-s", "-2.5", "-k"}, messages::negativeScaleWithZ(2)},
      // A Z given by a parameter: its sign is the controller's, its factor is negative.
      {"G0 X1 Y1\nG1 Z#1\n", {"-s", "-50"}, messages::negativeScaleWithZ(2)},
      {"#1=5\nG0 X1 Y1 Z[#1+1]\n", {"-s", "-50", "-k"}, messages::negativeScaleWithZ(2)},
      // Polar words whose end the run cannot know once it moves their origin.
      {"G28\nG1 ^30\n", {"-t", "x:1"}, messages::polarPosition(2)},
      {"G0 X1 Y0\no1 repeat [3]\nG91 G1 ^30\no1 endrepeat\n",
       {"-r", "30@1,1"},
       messages::polarPosition(3)},
      // o-words written with a line number or a blank are flow control all the same.
      {"G0 X1 Y0\nN5 o1 repeat [3]\nG91 G1 ^30\nN7 o1 endrepeat\n",
       {"-r", "30@1,1"},
       messages::polarPosition(3)},
      {"G0 X1 Y0\nO 100 sub\nG1 ^90\nO 100 endsub\n", {"-t", "x:5"}, messages::polarPosition(3)},
      {"G0 X1 Y0\nG91 G81 R1 Z-1 ^60 L6\n", {"-m", "y@1", "-k"}, messages::polarRepeats(2)},
      {"G0 X1 Y0\nG91 G1 ^#1\n", {"-t", "y:1"}, messages::polarParameters(2)},
      {"G1 @[2*3] ^90\n", {"-t", "x:1", "-k"}, messages::polarParameters(1)},
      {"G0 X1 Y1\nG1 @2 ^90\n", {"--align", "0,0"}, messages::polarPlaced(2)},
      // --within cannot follow them either: a polar move may leave the box.
      {"G0 X1 Y1\nG1 @150 ^0\n",
       {"-t", "x:1", "--within", "0:100,0:100"},
       messages::polarPlaced(2)},
      {"G0 X1 Y1\nG1 @150 ^0\n",
       {"-k", "-r", "90", "--within", "-200:200,-200:200"},
       messages::polarPlaced(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    for (const bool stream : {false, true}) {
      ScratchDirectory dir;
      dir.write("part.nc", c.input);
      std::vector<std::string> args = {"part.nc"};
      if (stream) args.insert(args.begin(), {"-o", "-"});
      args.insert(args.begin(), c.args.begin(), c.args.end());
      const ToolResult result = runIn(dir, args);
      EXPECT_EQ(result.status, 1) << stream;
      EXPECT_EQ(result.out, "") << stream;
      EXPECT_EQ(result.err, "pathwrangle: " + c.error + "\n") << stream;
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
    }
  }
}

// A file checked as it is cannot be said to fit the box of --within when a polar move, which
// the check does not follow, may leave it.
TEST(Turn, AFileWithPolarMovesIsNotSaidToFit) {
  ScratchDirectory dir;
  dir.write("part.nc", "G21 G90\nG0 X0 Y0\nG1 @150 ^0 F100\nG1 X1 Y1\n");
  const ToolResult result = runIn(dir, {"-q", "--within", "0:100,0:100", "part.nc"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out.find(messages::kFits), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "pathwrangle: " + messages::polarPlaced(3) + "\n");
}

// Polar words keep their form where the map keeps them polar, and become X and Y, in the
// line's distance mode and letter case, where it moves the origin they count from.
TEST(Turn, PolarWordsAreRewrittenWhereTheyStand) {
  const struct {
    const char* input;
    std::vector<std::string> args;
    const char* output;
  } cases[] = {
      {"G1 @10 ^30 F100\n", {"-s", "50"}, "G1 @5 ^30 F100\n"},
      {"G1 @10 ^30 F100\n", {"-s", "-50"}, "G1 @5 ^210 F100\n"},
      {"G1 @10 ^30 F100\n", {"-r", "90"}, "G1 @10 ^120 F100\n"},
      {"G1 @10 ^30 F100\n", {"-m", "x"}, "G1 @10 ^150 F100\n"},
      {"G1 @10 ^30 F100\n", {"-m", "y"}, "G1 @10 ^-30 F100\n"},
      {"G0 X1 Y0\nG91 G1 ^30 @2\n", {"-m", "y"}, "G0 X1 Y0\nG91 G1 ^-30 @2\n"},
      {"G0 X1 Y0\nG91 G1 ^#1\n", {"-r", "45"}, "G0 X0.707 Y0.707\nG91 G1 ^#1\n"},
      // Parameters the controller works out, the map's change written around them.
      {"G0 X1 Y0\nG91 G1 ^#1\n", {"-m", "x"}, "G0 X-1 Y0\nG91 G1 ^[[#1]*-1]\n"},
      {"G1 @[2*3] ^-#2\n", {"-s", "50"}, "G1 @[[[2*3]]*0.5] ^-#2\n"},
      {"G1 @#1 ^-#2\n", {"-m", "x"}, "G1 @#1 ^[180-[-#2]]\n"},
      // Parameters the controller works out, the map's change written around them.
      {"G0 X1 Y0\nG91 G1 ^#1\n", {"-m", "x"}, "G0 X-1 Y0\nG91 G1 ^[[#1]*-1]\n"},
      {"G1 @[2*3] ^-#2\n", {"-s", "50"}, "G1 @[[[2*3]]*0.5] ^-#2\n"},
      {"G1 @#1 ^-#2\n", {"-m", "x"}, "G1 @#1 ^[180-[-#2]]\n"},
      {"g1 @2 ^90 z-1\n", {"-t", "x:1"}, "g1 x1 y2 z-1\n"},
      // Where the tool stands, followed from the first line once a polar word needs it.
      {"G0 X1 Y1\nG1 ^90\n", {"-t", "x:1"}, "G0 X2 Y1\nG1 X1 Y1.414214\n"},
      {"G0 X3 Y4 (7 o'clock)\nG91 G1 @5\n", {"-t", "y:1"}, "G0 X3 Y5 (7 o'clock)\nG91 G1 X3 Y4\n"},
      // From 3,4 a quarter turn about 0,0 ends at -4,3.
      {"G0 X3 Y4\nG91 G1 ^90 Z1\n", {"-m", "x@1"}, "G0 X-1 Y4\nG91 G1 X7 Y-1 Z1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.args[0] + " " + c.args[1]);
    ScratchDirectory dir;
    dir.write("part.nc", c.input);
    std::vector<std::string> args = {"-q", "-k", "-o", "-", "part.nc"};
    args.insert(args.begin(), c.args.begin(), c.args.end());
    const ToolResult result = runIn(dir, args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.output);
  }
}

TEST(Turn, NegativeScalesWithoutZAndTheSafeWaysStillRun) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s", "-50"}, {"-s", "-50", "-p"}, {"-r", "180"}, {"-m", "x"}}) {
    ScratchDirectory dir;
    dir.write("flat.nc", "G0 X10 Y5\nG1 X20 Y5\n");
    dir.write("part.nc", kRouter);
    std::vector<std::string> all = args;
    // Only the plain -s -50 run gets the file without Z. The size test sets it apart from the -p
    // run, and the -s test from -r 180, which also has two arguments.
    all.insert(all.end(), {"-o", "-", args[0] == "-s" && args.size() == 2 ? "flat.nc" : "part.nc"});
    const ToolResult result = runIn(dir, all);
    EXPECT_EQ(result.status, 0) << result.err;
    // Z stays where the file put it.
    if (all.back() == "part.nc") {
      // Scaled by -50%, Z20 would have become Z-10.
      EXPECT_NE(result.out.find("Z20"), std::string::npos);
    }
  }
  ScratchDirectory dir;
  dir.write("flat.nc", "G0 X10 Y5\n");
  const ToolResult result = runIn(dir, {"-s", "-50", "-o", "-", "flat.nc"});
  // X is 10 * -0.5 = -5 and Y is 5 * -0.5 = -2.5, written with four decimals. The match is exact,
  // so no notice may share stdout with the program, and the closing G1 X0 Y0 has no newline.
  EXPECT_EQ(result.out, "G0 X-5 Y-2.5000 \nG1 X0 Y0");
}

// A mirror reverses the cuts of a spindle: climb becomes conventional and the reverse.
TEST(Turn, MirrorNoticesThatCutsChangeFromClimbToConventional) {
  const std::string spindle = "G21 G90\nM3 S12000\nG0 X10 Y0\nG1 X30 Y10 F100\n";
  // Compensation on a line of parameters, which the spindle of another program turns.
  const std::string compensation = "G21 G90\n#1=2\nG0 X10 Y0\nG41 D#1\nG1 X30 Y10 F100\n";
  const std::string cuts = std::string(messages::kMirrorReversesCuts) + "\n";
  const std::string mirrored = std::string(messages::kMirrored) + "\n";
  const struct {
    const std::string* input;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {&spindle, {"-m", "x"}, cuts + mirrored},
      {&spindle, {"-m", "y@5", "-k"}, cuts + mirrored},
      {&compensation, {"-m", "x", "-k"}, cuts + mirrored},
      {&spindle, {"-m", "x", "-q"}, ""},
      {&spindle, {"-r", "90"}, std::string(messages::kTurned) + "\n"},
      {&kAbove, {"-m", "x"}, mirrored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + *c.input);
    ScratchDirectory dir;
    dir.write("part.nc", *c.input);
    std::vector<std::string> args = {"-o", "out.nc", "part.nc"};
    args.insert(args.begin(), c.args.begin(), c.args.end());
    const ToolResult result = runIn(dir, args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

TEST(Turn, NoticesOfTheScaleTraps) {
  const std::string percent = messages::percentScale(2) + "\n";
  const std::string extrusion = std::string(messages::kExtrusionNotScaled) + "\n";
  const std::string scaled = std::string(messages::kScaled) + "\n";
  const struct {
    const std::string* input;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {&kAbove, {"-s", "2"}, percent + scaled},
      {&kAbove, {"-s", "2", "-q"}, ""},
      {&kAbove, {"-s", "2.5"}, scaled},
      {&kAbove, {"-s", "10"}, scaled},
      {&kPrinter, {"-s", "50"}, extrusion + scaled},
      {&kPrinter, {"-s", "50", "-k"}, extrusion + scaled},
      {&kPrinterParameters, {"-s", "50"}, extrusion + scaled},
      {&kPrinterParameters, {"-s", "50", "-k"}, extrusion + scaled},
      {&kPrinter, {"-s", "50", "-q"}, ""},
      {&kPrinter, {"-s", "50", "-p"}, scaled},
      {&kAbove, {"-s", "50"}, scaled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + (c.input == &kAbove ? " router" : " printer"));
    ScratchDirectory dir;
    dir.write("part.nc", *c.input);
    std::vector<std::string> args = {"part.nc"};
    args.insert(args.begin(), c.args.begin(), c.args.end());
    const ToolResult result = runIn(dir, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
  }
  EXPECT_EQ(messages::percentScale(2), "-s 2 is read as 2%; for twice the size write -s 200");
}

// The work box that --center measures is that of the turned job, and -j shows it.
TEST(Turn, TheJobIsPlacedAfterItIsTurned) {
  ScratchDirectory dir;
  dir.write("part.nc", "G0 X0 Y0\nG1 X40 Y0 F100\nG1 X40 Y10\n");
  const ToolResult result =
      runIn(dir, {"-j", "-r", "90", "-m", "y", "--center", "100,50", "-o", "out.gcode", "part.nc"});
  // A failed run must stop here, since parsing output that is not JSON would throw and hide the
  // tool's error.
  ASSERT_EQ(result.status, 0) << result.err;
  const Json report = Json::parse(result.out);
  // Turned, the box is x -10..0, y 0..40; mirrored in Y, y -40..0; centred at 100,50.
  EXPECT_DOUBLE_EQ(report["cutting"]["min"]["x"].get<double>(), 95.0);
  EXPECT_DOUBLE_EQ(report["cutting"]["max"]["x"].get<double>(), 105.0);
  EXPECT_DOUBLE_EQ(report["cutting"]["min"]["y"].get<double>(), 30.0);
  // This maximum comes from the point where the first cut starts, the end of the G0 move, so the
  // box must include it.
  EXPECT_DOUBLE_EQ(report["cutting"]["max"]["y"].get<double>(), 70.0);
  // The turned and mirrored points (0,0), (0,-40), (-10,-40) have their box centre at (-5,-20), so
  // all shift by (105,70). The closing G1 X0 Y0 is not shifted.
  EXPECT_EQ(dir.read("out.gcode"), "G0 X105 Y70 \nG1 X105 Y30 F100 \nG1 X95 Y30 \nG1 X0 Y0");
}

}  // namespace
}  // namespace pathwrangle
