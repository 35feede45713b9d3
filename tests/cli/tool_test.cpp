// The tool as a user runs it: arguments and an input file in, messages, exit status and the
// written file out.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// The help text is compared byte for byte, so these four pieces must stand in the order in which
// the tool prints them.
const std::string kHelp = std::string(messages::kHelp) + std::string(messages::kPlaceHelp) +
                          std::string(messages::kTurnHelp) + std::string(messages::kThreadsHelp);
// Written out here, while the constants around it are built from the messages header: a change of
// the usage line has to be made in this literal too.
const char kUsage[] = "Usage: pathwrangle -i <gcode file> (-h for help)\n";
const std::string kDefaultScale = std::string(messages::kDefaultScale) + "\n";
const std::string kTranslated = std::string(messages::kTranslated) + "\n";
const std::string kScaled = std::string(messages::kScaled) + "\n";
const std::string kSaveFailed = std::string(messages::kSaveFailed) + "\n";
// The second newline is the blank line that ends the heading of the report. boundsOutput starts
// from the same text, and the report of an empty file puts kNoMoves after it in place of the six
// numbers.
const std::string kDumpHeading = std::string(messages::kDumpHeading) + "\n\n";

// What a run in bounds mode prints: the heading and the six report lines.
std::string boundsOutput(const char* minX, const char* maxX, const char* minY, const char* maxY,
                         const char* width, const char* height) {
  // The numbers come in as text because the report is compared as a string: "1.000000" has to
  // match with all six decimals, and only the width and the height carry "mm".
  return std::string(kDumpHeading) + "Min X-offset value: " + minX +
         "\nMax X-offset value: " + maxX + "\nMin Y-offset value: " + minY +
         "\nMax Y-offset value: " + maxY + "\nMax width: " + width +
         "mm\nMax height: " + height + "mm\n";
}

// The tests name files relative to `dir` and look there for what was written, so the tool has to
// start in that directory.
ToolResult runIn(const ScratchDirectory& dir, const std::vector<std::string>& args) {
  return runTool(args, testing::inDirectory(dir));
}

// One golden run: the input file 'part.nc', the arguments, and all that the run shows.
struct GoldenCase {
  const char* name;
  // The whole command line, the input's name included, so that a case can also give the input as
  // an operand or leave out -s and -t.
  std::vector<std::string> args;
  const char* input;
  // All of standard output. Warnings belong here too, in the order printed, since every golden run
  // must leave standard error empty.
  std::string out;
  const char* outputName;  // nullptr when nothing may be written
  // Looked at only when outputName is set; a case that writes nothing gives nullptr for both.
  const char* outputBytes;
};

// Each case runs in a directory of its own and is checked four ways: status 0, exact output,
// silent standard error, and the exact list of files left behind. A rewrite must therefore neither
// touch the input's name nor leave a helper file.
TEST(Tool, GoldenRuns) {
  // Offsets apply before the scale: with x:-10,y:10 and 150, X20 Y5 becomes X10 Y15 and then X15
  // Y22.5000; the other order would give X20 Y17.5. After G91 only the scale applies, so X1 with
  // x:1 and 50 turns into X0.5000 and not X1. A value such as 2.5 is a factor (X2 gives X5, named
  // 250pct), 150 is a percentage. Each written file ends with the closing line G1 X0 Y0 without a
  // line break.
  const GoldenCase cases[] = {
      {"scale as a percentage", {"-i", "part.nc", "-s", "150"}, "G1 X20 Y5\n", kScaled,
       "part_scaled-150pct.gcode", "G1 X30 Y7.5000 \nG1 X0 Y0"},
      {"translate then scale", {"-i", "part.nc", "-t", "x:-10,y:10", "-s", "150"},
       "G1 X20 Y5\n", std::string(kTranslated) + kScaled, "part_scaled-150pct.gcode",
       "G1 X15 Y22.5000 \nG1 X0 Y0"},
      {"translate alone", {"-i", "part.nc", "-t", "x:-10,y:10"}, "G1 X20 Y5\n",
       std::string(kDefaultScale) + kTranslated, "part_translated.gcode",
       "G1 X10 Y15 \nG1 X0 Y0"},
      {"blank after a comma in the offsets", {"-i", "part.nc", "-t", "x:1, y:2"}, "G1 X1 Y1\n",
       std::string(kDefaultScale) + kTranslated, "part_translated.gcode",
       "G1 X2 Y3 \nG1 X0 Y0"},
      {"key no word of the line has", {"-i", "part.nc", "-t", "e:5"}, "G1 X1 Q1\n",
       std::string(kDefaultScale) + kTranslated, "part_translated.gcode",
       "G1 X1 Q1 \nG1 X0 Y0"},
      {"empty offsets text", {"-i", "part.nc", "-t", ""}, "G1 X1\n",
       std::string(kDefaultScale) + kTranslated, "part_translated.gcode", "G1 X1 \nG1 X0 Y0"},
      {"hundred per cent alone", {"-i", "part.nc", "-s", "100"}, "G1 X1\n",
       std::string(kDefaultScale) + kScaled, "part_scaled-100pct.gcode", "G1 X1 \nG1 X0 Y0"},
      {"hundred per cent with offsets", {"-i", "part.nc", "-s", "100", "-t", "x:1"}, "G1 X1\n",
       std::string(kDefaultScale) + kTranslated, "part_translated.gcode", "G1 X2 \nG1 X0 Y0"},
      {"factor with a fraction and offsets", {"-i", "part.nc", "-s", "2.5", "-t", "y:1"},
       "G1 X2\n", std::string(kTranslated) + kScaled, "part_scaled-250pct.gcode",
       "G1 X5 \nG1 X0 Y0"},
      {"comments kept", {"-c", "-i", "part.nc", "-s", "200"}, "; start\nG1 X1 (a)\n\n%\n",
       kScaled, "part_scaled-200pct.gcode", "; start\nG1 X2 \n\n%\nG1 X0 Y0"},
      {"comments dropped", {"-i", "part.nc", "-s", "200"}, "; start\nG1 X1 (a)\n\n%\n",
       kScaled, "part_scaled-200pct.gcode", "G1 X2 \n%\nG1 X0 Y0"},
      {"negative values warn once each", {"-i", "part.nc", "-s", "200"},
       "G1 Z1\nG1 X-5 Y-1 I-3\nG1 Z-1\n",
       "Warning: negative directional value found. Scaling it anyway.\n"
       "Warning: negative directional values scaled: 3, the first on line 2\n" +
           std::string(kScaled),
       "part_scaled-200pct.gcode", "G1 Z2 \nG1 X-10 Y-2 I-6 \nG1 Z-2 \nG1 X0 Y0"},
      {"parameters moved by the controller", {"-i", "part.nc", "-t", "x:1", "-s", "50"},
       "#1=5\nG1 X[#1] Y#<y> Z2.5\nG91 X#1\nG1 X1\n",
       "Words the controller will move (parameters and expressions): 3\n" +
           std::string(kTranslated) + kScaled,
       "part_scaled-50pct.gcode",
       "#1=5\nG1 X[[[#1]+1]*0.5] Y[#<y>*0.5] Z1.25\nG91 X[#1*0.5]\nG1 X0.5000 \nG1 X0 Y0"},
      {"expressions not read left unchanged, the first named", {"-i", "part.nc", "-t", "x:1"},
       "G1 X1\nG1 X{move.axes[0].max}\nG#1 X[#2]\nG1 X#2\n",
       std::string(kDefaultScale) +
           "Warning: lines with parameters or expressions were left unchanged: 2, the first on "
           "line 2\n"
           "Words the controller will move (parameters and expressions): 1\n" +
           kTranslated,
       "part_translated.gcode",
       "G1 X2 \nG1 X{move.axes[0].max}\nG#1 X[#2]\nG1 X[#2+1]\nG1 X0 Y0"},
      {"quiet says nothing of the parameters", {"-q", "-i", "part.nc", "-t", "x:1"},
       "G1 X#2\nG1 X{a}\n", "", "part_translated.gcode", "G1 X[#2+1]\nG1 X{a}\nG1 X0 Y0"},
      {"NURBS block kept, its first line named", {"-i", "part.nc", "-s", "200"},
       "G1 X1\nG5.2 X0 Y0 P1 L3\nX1 Y1 P1\nG5.3\n",
       "Warning: NURBS lines (G5.2 to G5.3) were left unchanged, the first on line 2\n" +
           std::string(kScaled),
       "part_scaled-200pct.gcode", "G1 X2 \nG5.2 X0 Y0 P1 L3 \nX1 Y1 P1 \nG5.3 \nG1 X0 Y0"},
      {"input as an operand", {"-t", "x:1", "part.nc"}, "G1 X1\n",
       std::string(kDefaultScale) + kTranslated, "part_translated.gcode", "G1 X2 \nG1 X0 Y0"},
      {"input as an operand in dump mode", {"part.nc"}, "G1 X1 Y1\nG1 X2 Y3\n",
       boundsOutput("1.000000", "2.000000", "1.000000", "3.000000", "1.000000", "2.000000"),
       nullptr, nullptr},
      {"scale of one is the bounds report", {"-i", "part.nc", "-s", "1.0", "-c"},
       "G1 X10 Y5\nG1 X-3 Y20\nG1 X0 Y0\n",
       boundsOutput("-3.000000", "10.000000", "5.000000", "20.000000", "13.000000", "15.000000"),
       nullptr, nullptr},
      {"bounds of an empty file", {"-i", "part.nc"}, "",
       kDumpHeading + std::string(messages::kNoMoves) + "\n", nullptr, nullptr},
      {"byte-order mark and CR LF", {"-i", "part.nc", "-s", "50"},
       "\xEF\xBB\xBFG1 X2 Y4\r\nG1 X0 Y0\r\n", kScaled, "part_scaled-50pct.gcode",
       "G1 X1 Y2 \nG1 X0 Y0 \nG1 X0 Y0"},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case: many cases write the same output name, and a file left by an earlier
    // one would pass for this run's.
    ScratchDirectory dir;
    dir.write("part.nc", c.input);
    const ToolResult result = runIn(dir, c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    // The input is expected to remain in every case, beside at most one output.
    std::vector<std::string> expected = {"part.nc"};
    if (c.outputName != nullptr) {
      expected.push_back(c.outputName);
      // The lists are compared element by element, so the expected names are put in sorted order
      // whatever the output is called.
      std::sort(expected.begin(), expected.end());
      // Ends the test before a missing file is read; the cases after it are then not run.
      ASSERT_TRUE(dir.exists(c.outputName));
      EXPECT_EQ(dir.read(c.outputName), c.outputBytes);
    }
    EXPECT_EQ(dir.entries(), expected);
  }
}

TEST(Tool, NamesTheOutputAfterTheScale) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-s", "0.5"}, "part_scaled-50pct.gcode"},
      {{"-s", "2"}, "part_scaled-2pct.gcode"},
      {{"-s", "53"}, "part_scaled-53pct.gcode"},
      {{"-s", "0.53"}, "part_scaled-53pct.gcode"},
      {{"-s", "0.125"}, "part_scaled-13pct.gcode"},
      {{"-s", "-50"}, "part_scaled--50pct.gcode"},
      {{"-s", "1e38"}, "part_scaled--2147483648pct.gcode"},
      {{"-s", "5", "-s", "300"}, "part_scaled-300pct.gcode"},
  };
  for (const auto& [args, name] : cases) {
    SCOPED_TRACE(name);
    ScratchDirectory dir;
    dir.write("part.nc", "G1 X1\n");
    std::vector<std::string> all = {"-i", "part.nc"};
    all.insert(all.end(), args.begin(), args.end());
    const ToolResult result = runIn(dir, all);
    EXPECT_EQ(result.status, 0);
    // A whole-number scale below 10 has a notice before the success line.
    EXPECT_TRUE(std::string_view(result.out).ends_with(kScaled)) << result.out;
    // Only the name matters here; the bytes written are compared in GoldenRuns.
    EXPECT_TRUE(dir.exists(name));
  }
}

TEST(Tool, OutputLandsBesideTheInput) {
  ScratchDirectory dir;
  ::mkdir(dir.file("jobs.v2").c_str(), 0755);
  // Only the last extension is dropped, so a.b.nc becomes a.b_scaled. For the file "plain" the dot
  // in the folder's name must not be taken for the start of an extension, or the output would land
  // outside the folder.
  dir.write("jobs.v2/a.b.nc", "G1 X1\n");
  dir.write("jobs.v2/plain", "G1 X1\n");
  // A name that is nothing but a dot and letters has no stem to keep, so the whole name stays in
  // front of the suffix.
  dir.write(".nc", "G1 X1\n");
  // Looks like an option, but -i takes the next argument as its value whatever it starts with, so
  // this has to be read as a file name.
  dir.write("-c", "G1 X1\n");
  EXPECT_EQ(runIn(dir, {"-i", "jobs.v2/a.b.nc", "-s", "200"}).status, 0);
  // An absolute path this time: the output has to follow the input's folder, not the directory the
  // tool runs in.
  EXPECT_EQ(runIn(dir, {"-i", dir.file("jobs.v2/plain"), "-s", "200"}).status, 0);
  EXPECT_EQ(runIn(dir, {"-i", ".nc", "-s", "200"}).status, 0);
  EXPECT_EQ(runIn(dir, {"-i", "-c", "-s", "200"}).status, 0);
  EXPECT_TRUE(dir.exists("jobs.v2/a.b_scaled-200pct.gcode"));
  EXPECT_TRUE(dir.exists("jobs.v2/plain_scaled-200pct.gcode"));
  EXPECT_TRUE(dir.exists(".nc_scaled-200pct.gcode"));
  EXPECT_TRUE(dir.exists("-c_scaled-200pct.gcode"));
}

TEST(Tool, HelpAndUsage) {
  ScratchDirectory dir;
  // Each case pairs the arguments with the status and the whole of standard output. Options are
  // taken from left to right: in "-c -h -a" the help ends the run before the unknown -a is
  // reached. Options without an input file give the usage line and status 1.
  const std::pair<std::vector<std::string>, std::pair<int, std::string>> cases[] = {
      {{"-h"}, {0, kHelp}},
      {{"--help"}, {0, kHelp}},
      {{"-c", "-h", "-a"}, {0, kHelp}},
      {{"-V"}, {0, "pathwrangle " PATHWRANGLE_VERSION "\n"}},
      {{"--version", "part.nc"}, {0, "pathwrangle " PATHWRANGLE_VERSION "\n"}},
      {{"-t", "x:1"}, {1, kUsage}},
      {{"-q"}, {1, kUsage}},
      {{}, {1, kUsage}},
      {{"-c"}, {1, kUsage}},
      {{"-s", "150"}, {1, kUsage}},
  };
  for (const auto& [args, expected] : cases) {
    const ToolResult result = runIn(dir, args);
    EXPECT_EQ(result.status, expected.first);
    EXPECT_EQ(result.out, expected.second);
    // The usage line goes to standard output even though the status is 1, so standard error stays
    // empty for every case.
    EXPECT_EQ(result.err, "");
  }
}

TEST(Tool, OptionErrorsFollowTheLibraryDiagnostic) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1\n");
  // The first bad option decides: with "-a -h" the error comes before the help is reached, the
  // reverse of the case in HelpAndUsage. Characters that cannot be printed are shown as
  // hexadecimal without padding, so byte 1 is \x1, and a long option is named without its value,
  // so "--whole=1" is reported as --whole.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-a", "-h"}, "Unknown option `-a'.\n"},
      {{"-i"}, "Option -i requires an argument.\n"},
      {{"-i", "part.nc", "-t"}, "Option -t requires an argument.\n"},
      {{"-i", "part.nc", "-s"}, "Option -s requires an argument.\n"},
      {{"-\xC3"}, "Unknown option character `\\xc3'.\n"},
      {{"-\x01"}, "Unknown option character `\\x1'.\n"},
      {{"-?"}, "Unknown option `-?'.\n"},
      {{"--whole=1", "part.nc"}, "Unknown option `--whole'.\n"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    const ToolResult result = runIn(dir, args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The C library's own line comes first, naming the program.
    ASSERT_GT(result.err.size(), std::string(message).size());
    // Compares the end only, so that the wording of the C library's line is not fixed by the test.
    EXPECT_EQ(result.err.substr(result.err.size() - std::string(message).size()), message);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(result.err.rfind(PATHWRANGLE_BINARY ": ", 0), 0u) << result.err;
  }
  // part.nc is a good input and named in several cases, yet an option error must stop the run
  // before any output is made.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
}

TEST(Tool, UnreadableInputIsLoggedAndEndsTheRun) {
  ScratchDirectory dir;
  ::mkdir(dir.file("folder.nc").c_str(), 0755);
  // \xE9 followed by a line break is an é in Latin-1 but an incomplete sequence in UTF-8.
  dir.write("latin1.nc", "G1 X1 ; caf\xE9\n");
  const std::pair<const char*, const char*> cases[] = {
      {"missing.nc", "No such file or directory"},
      {"folder.nc", "Is a directory"},
      {"latin1.nc", "not valid UTF-8"},
      {"missing/part.nc", "No such file or directory"},
  };
  // regex_match has to cover all of standard error, and the dot does not match a line break, so
  // this also demands that exactly one line is logged.
  const std::regex logLine(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pathwrangle\[\d+\] Error opening input: .*\n)");
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    // A scale of 1 asks for the bounds report and 150 for a rewrite: both ways of reading the file
    // have to fail with the same log line.
    for (const char* scale : {"1", "150"}) {
      const ToolResult result = runIn(dir, {"-i", name, "-s", scale});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(std::regex_match(result.err, logLine)) << result.err;
      EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
    }
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder.nc", "latin1.nc"}));
}

TEST(Tool, FailedWriteKeepsTheExistingOutputAndLeavesNoTemporaryFile) {
  ScratchDirectory dir;
  std::string big;
  // About 249,000 bytes, so that the output runs far past the limit of 4096 set below and the
  // write fails midway.
  for (int i = 0; i < 20000; ++i) big += "G1 X" + std::to_string(i) + " Y1\n";
  dir.write("part.nc", big);
  dir.write("part_scaled-200pct.gcode", "old output");
  ::mkdir(dir.file("part_translated.gcode").c_str(), 0755);

  ToolRun limited;
  limited.workingDirectory = dir.path();
  // Stands in for a full disk: the write fails with "File too large" after the output has been
  // started.
  limited.fileSizeLimit = 4096;
  const ToolResult tooBig = runTool({"-i", "part.nc", "-s", "200"}, limited);
  EXPECT_EQ(tooBig.status, 1);
  EXPECT_EQ(tooBig.out, kSaveFailed);
  // The reason follows on standard error.
  EXPECT_EQ(tooBig.err, "pathwrangle: cannot write 'part_scaled-200pct.gcode': File too large\n");
  // The earlier output has to survive whole, which rules out writing straight over it.
  EXPECT_EQ(dir.read("part_scaled-200pct.gcode"), "old output");

  // A folder in the output's place is refused before anything is written.
  const ToolResult taken = runIn(dir, {"-i", "part.nc", "-t", "x:1"});
  EXPECT_EQ(taken.status, 1);
  // Not even the notice about the default scale appears, although -t alone prints it elsewhere:
  // the refusal comes before any message.
  EXPECT_EQ(taken.out, "");
  EXPECT_EQ(taken.err, "pathwrangle: 'part_translated.gcode' is a folder, not a file to write\n");

  // Both failures are behind us here, so a temporary file left by either of them would show as a
  // fourth entry.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"part.nc", "part_scaled-200pct.gcode",
                                                     "part_translated.gcode"}));
}

// The only bad byte stands at the very end, after 300,000 good lines. Nothing may be printed or
// left on disk on the strength of those lines, so messages and output have to wait until the whole
// input has been read.
TEST(Tool, ReadErrorLateInALargeFileWinsOverEverythingElse) {
  ScratchDirectory dir;
  std::string text;
  // The X values are negative so that a rewrite has a warning to give; the empty standard output
  // below shows that it was held back.
  for (int i = 0; i < 300000; ++i) text += "G1 X-" + std::to_string(i % 1000) + " Y2\n";
  text += "G1 X1 ; caf\xE9\n";
  dir.write("part.nc", text);
  // The text ends with the bad byte and a line break, so with offsets counted from 0 the byte
  // stands at size - 2. The digits are spliced into the pattern as they are, since they need no
  // escaping.
  const std::regex logLine(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pathwrangle\[\d+\] Error opening input: .*offset )" +
      std::to_string(text.size() - 2) + R"(\): -k reads it as bytes.*\n)");
  ToolRun unwritable;
  unwritable.workingDirectory = dir.path();
  // With a limit of 0 no byte can be written to a file. A rewrite then has two reasons to fail,
  // and the read error has to be the one reported.
  unwritable.fileSizeLimit = 0;
  ToolRun plain;
  plain.workingDirectory = dir.path();
  for (const ToolRun& how : {plain, unwritable}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i", "part.nc", "-s", "200"},
          std::vector<std::string>{"-i", "part.nc"}}) {
      const ToolResult result = runTool(args, how);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(std::regex_match(result.err, logLine)) << result.err;
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
    }
  }
}

// However many values are negative, one warning and one count, on one thread or in blocks;
// -q silences both.
TEST(Tool, WarnsOnceAboutNegativeValuesWithTheirCountAndFirstLine) {
  ScratchDirectory dir;
  // The first negative value stands in a later block than the first line.
  std::string input = "G21\n";
  for (int i = 0; i < 500; ++i) input += "G1 X5 Y5\n";
  // Two negative values in each of 20,000 passes make the 40,000 in the message; the X5 lines
  // between them must not be counted.
  for (int i = 0; i < 20000; ++i) input += "G1 X-1 Y-2\nG1 X5\n";
  dir.write("part.nc", input);
  ToolRun inBlocks = testing::inDirectory(dir);
  // Without small blocks the run on four threads might not be cut where the test needs it: the
  // count has to be summed over blocks, and the first line number taken from the earliest one with
  // a negative value.
  inBlocks.environment = {{"PATHWRANGLE_BLOCK_BYTES", "4096"}};
  for (const char* threads : {"1", "4"}) {
    const ToolResult result = runTool({"-J", threads, "-s", "200", "part.nc"}, inBlocks);
    EXPECT_EQ(result.status, 0) << threads;
    EXPECT_EQ(result.out,
              "Warning: negative directional value found. Scaling it anyway.\n"
              "Warning: negative directional values scaled: 40000, the first on line 502\n"
              "Gcode succesfully scaled.\n")
        << threads;
  }
  // -q drops the success line along with the warnings.
  EXPECT_EQ(runIn(dir, {"-q", "-s", "200", "part.nc"}).out, "");
}

// The rewritten file ends with G1 X0 Y0, which is not part of the drawing. If the report counted
// it, both minimums would be 0 instead of 5 + 10 = 15, and the width 35 instead of 20.
TEST(Tool, BoundsOfARewrittenFileAreThoseOfItsDrawing) {
  ScratchDirectory dir;
  dir.write("part.nc", "G0 X5 Y5\nG1 X25 Y5\nG1 X25 Y15\n");
  ASSERT_EQ(runIn(dir, {"-i", "part.nc", "-t", "x:10,y:10"}).status, 0);
  const ToolResult result = runIn(dir, {"-i", "part_translated.gcode"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, boundsOutput("15.000000", "35.000000", "15.000000", "25.000000",
                                     "20.000000", "10.000000"));
}

TEST(Tool, ReadsAFifoLikeAFile) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe.nc").c_str(), 0644), 0);
  // Opening a FIFO for writing blocks until a reader opens it, and runIn returns only when the
  // tool has ended, so the writer needs a thread of its own.
  std::thread writer([&] {
    const int fd = ::open(dir.file("pipe.nc").c_str(), O_WRONLY);
    std::string text;
    // 90,000 bytes, more than a Linux pipe holds by default (64 KB), so the tool has to keep
    // reading while the rest is still being written.
    for (int i = 0; i < 10000; ++i) text += "G1 X1 Y2\n";
    // The last line alone holds the lowest X and the highest Y, so the report is right only if the
    // FIFO was read to its end.
    text += "G1 X-7 Y9\n";
    // write may take only part of the text, so the loop goes on from the bytes already accepted.
    // An error ends it early, and the bounds below then do not match.
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const ToolResult result = runIn(dir, {"-i", "pipe.nc"});
  // Joined before any check: destroying a thread that is still joinable would end the whole test
  // program.
  writer.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, boundsOutput("-7.000000", "1.000000", "2.000000", "9.000000",
                                     "8.000000", "7.000000"));
}

TEST(Tool, RewritesTheSampleFilesItShips) {
  // Each example, rewritten with an offset of zero, renders every code line once and ends
  // with the closing line; rewriting that output again changes nothing.
  for (const char* name : {"examples/router-arcs.nc", "examples/printer-cube.gcode",
                           "examples/laser-engrave.gcode"}) {
    SCOPED_TRACE(name);
    ScratchDirectory dir;
    // Read as bytes, so that line breaks reach the tool just as they are in the example.
    std::ifstream source(std::string(PATHWRANGLE_SOURCE_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(source) << name;
    std::ostringstream content;
    content << source.rdbuf();
    dir.write("job.nc", content.str());
    // An offset of zero changes no position but still asks for a rewrite; without -t or -s the
    // tool would print the bounds instead.
    ASSERT_EQ(runIn(dir, {"-i", "job.nc", "-t", "x:0"}).status, 0);
    const std::string once = dir.read("job_translated.gcode");
    // The closing line with the line break before it is 9 characters long.
    EXPECT_EQ(once.substr(once.size() - 9), "\nG1 X0 Y0");
    dir.write("again.nc", once);
    ASSERT_EQ(runIn(dir, {"-i", "again.nc", "-t", "x:0"}).status, 0);
    // This also shows that the second run does not add another closing line after the one already
    // there.
    EXPECT_EQ(dir.read("again_translated.gcode"), once);
  }
}

// The six numbers of a bounds report, in order.
// The numbers of a text report by their labels ("Min X-offset value", "Max width"...); the
// lines of an axis without positions have none.
std::map<std::string, double> reportNumbers(const std::string& out) {
  std::map<std::string, double> numbers;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Lines without a colon and a blank, such as the heading's empty line, carry no value and are
    // passed over.
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    char* end = nullptr;
    const double number = std::strtod(line.c_str() + colon + 2, &end);
    // strtod stops at the first character that is not part of a number, so "13.000000mm" gives 13.
    // If it has not moved at all there was no number, and the label is left out rather than stored
    // as 0.
    if (end != line.c_str() + colon + 2) numbers[line.substr(0, colon)] = number;
  }
  return numbers;
}

TEST(Tool, ExtentOfEveryCorpusFileMovesWithTheOffsets) {
  const std::vector<testing::CorpusFile> corpus = testing::corpusFiles();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the source tree";
  // What x:3,y:-4 adds to each number of the report: the edges move with their axis, while width
  // and height stay as they were.
  const std::map<std::string, double> shift = {
      {"Min X-offset value", 3}, {"Max X-offset value", 3}, {"Min Y-offset value", -4},
      {"Max Y-offset value", -4}, {"Max width", 0},         {"Max height", 0}};
  for (const testing::CorpusFile& file : corpus) {
    SCOPED_TRACE(file.name);
    ScratchDirectory dir;
    dir.write("job.nc", file.content);
    const std::map<std::string, double> before = reportNumbers(runIn(dir, {"-i", "job.nc"}).out);
    ASSERT_EQ(runIn(dir, {"-i", "job.nc", "-t", "x:3,y:-4"}).status, 0);
    const std::map<std::string, double> moved =
        reportNumbers(runIn(dir, {"-i", "job_translated.gcode"}).out);
    ASSERT_EQ(runIn(dir, {"-i", "job.nc", "-s", "200"}).status, 0);
    const std::map<std::string, double> scaled =
        reportNumbers(runIn(dir, {"-i", "job_scaled-200pct.gcode"}).out);
    // A label that appears or vanishes after the rewrite shows up here. A file without positions
    // gives empty maps on both sides, and the loop below then has nothing to compare.
    ASSERT_EQ(moved.size(), before.size());
    ASSERT_EQ(scaled.size(), before.size());
    for (const auto& [label, value] : before) {
      // Guards the lookup below, which would throw for a label that the table does not list.
      ASSERT_EQ(shift.count(label), 1u) << label;
      // The fixed part allows for the rounding of coordinates in the written file, the relative
      // part for large values: at 1000 the two add up to 0.002.
      EXPECT_NEAR(moved.at(label), value + shift.at(label), 1e-3 + 1e-6 * std::fabs(value))
          << label;
      // Scaling by 200 per cent doubles positions and sizes alike, so here no label needs an entry
      // of its own.
      EXPECT_NEAR(scaled.at(label), value * 2, 1e-3 + 1e-6 * std::fabs(value)) << label;
    }
  }
}

}  // namespace
}  // namespace pathwrangle
