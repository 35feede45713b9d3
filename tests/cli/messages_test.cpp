// What a person sees when a run goes oddly: one clear line that says what happened and what to
// do, on the stream and with the status a script or a slicer acts on.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// Runs the tool on small jobs in scratch directories and compares its exit status and both output
// streams with the expected text. The main test is a table of runs, each made with -J 1 and -J 3
// against the same expectations, so results may not depend on that setting. The other two tests
// look closer at single outcomes: the G-code left behind when the picture fails, and the numbers
// in the JSON report. Expected lines come partly from the messages constants and partly from
// literals here, so a change of a literal's wording has to be made in both places.
const std::string kHeading = std::string(messages::kDumpHeading) + "\n\n";
const std::string kWarning = std::string(messages::kNegativeValue) + "\n";

// The line the input's read error is logged behind: a time-stamp and the process.
std::string withoutLogPrefix(const std::string& err) {
  // The time and process number differ from run to run, so they are cut off before comparing. Text
  // without this prefix, such as a plain "pathwrangle: " line, comes back unchanged, which lets
  // one comparison serve both forms.
  static const std::regex prefix(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pathwrangle\[\d+\] )");
  return std::regex_replace(err, prefix, "");
}

// One run and all it must say: out and err are compared whole, so "" means that the stream stays
// silent.
struct MessageCase {
  const char* name;
  std::string input;  // the content of part.nc
  // These follow "-J" and its number, so each row names the input file itself, and their order is
  // part of what is tested.
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

TEST(Messages, EachOddRunSaysWhatHappenedAndWhatToDo) {
  std::string manyNegatives = "G21\nG1 X1 Y1\n";
  // Three negative words on each of 5000 lines give the 15000 in the warning.
  for (int i = 0; i < 5000; ++i) manyNegatives += "G1 X-1 Y-2 Z-3\n";
  // The plunge to Z-1 happens at X50 Y50 and the cut ends at X60 Y40, so the centre is (50+60)/2 =
  // 55 and (40+50)/2 = 45.
  const std::string job = "G21 G90\nG0 X50 Y50 Z5\nG1 Z-1 F100\nG1 X60 Y40\nG0 Z5\n";
  // In the row of both units, 1 inch becomes 25.4 mm, so the width is 25.4 - 10 = 15.4. In the row
  // that is not UTF-8, "G1 X" fills offsets 0 to 3 and the bad byte stands at 4; its literal is
  // split because the hex escape would otherwise take in the digit 1 after it.
  const MessageCase cases[] = {
      {"negative values: one warning and one count",
       manyNegatives,
       {"-s", "200", "part.nc"},
       0,
       kWarning + "Warning: negative directional values scaled: 15000, the first on line 3\n" +
           std::string(messages::kScaled) + "\n",
       ""},
      {"negative values with -k", manyNegatives, {"-k", "-s", "200", "part.nc"}, 0,
       kWarning + "Warning: negative directional values scaled: 15000, the first on line 3\n" +
           std::string(messages::kScaled) + "\n",
       ""},
      {"negative values, quiet", manyNegatives, {"-q", "-s", "200", "part.nc"}, 0, "", ""},
      {"a file in inches reports in inches", "G20\nG1 X1 Y1\nG1 X2 Y3\n", {"part.nc"}, 0,
       kHeading +
           "Min X-offset value: 1.000000\nMax X-offset value: 2.000000\n"
           "Min Y-offset value: 1.000000\nMax Y-offset value: 3.000000\n"
           "Max width: 1.000000in\nMax height: 2.000000in\n",
       ""},
      {"a file of both units reports in millimetres", "G21\nG1 X10 Y10\nG20\nG1 X1 Y1\n",
       {"part.nc"}, 0,
       kHeading +
           "Min X-offset value: 10.000000\nMax X-offset value: 25.400000\n"
           "Min Y-offset value: 10.000000\nMax Y-offset value: 25.400000\n"
           "Max width: 15.400000mm\nMax height: 15.400000mm\n" +
           std::string(messages::kMixedUnits) + "\n",
       ""},
      {"an empty file", "", {"part.nc"}, 0, kHeading + std::string(messages::kNoMoves) + "\n",
       ""},
      {"a file of comments and Z moves", "; setup\nG0 Z5\n", {"part.nc"}, 0,
       kHeading + std::string(messages::kNoMoves) + "\n", ""},
      {"not UTF-8", "G1 X\xE9" "1 Y1\n", {"part.nc"}, 1, "",
       "Error opening input: 'part.nc' is not valid UTF-8 text (invalid byte at offset 4): -k "
       "reads it as bytes, keeping those it does not move\n"},
      {"options after the file", job, {"-k", "-m", "x", "part.nc", "-o", "out.ngc"}, 1, "",
       "pathwrangle: options go before the input file: '-o' comes after 'part.nc'\n"},
      {"two files and no option after them", job, {"part.nc", "other.nc"}, 1, "",
       "pathwrangle: " + std::string(messages::kOneInput) + "\n"},
      {"a mirror alone names no scale", job, {"-m", "x", "part.nc"}, 0,
       std::string(messages::kMirrored) + "\n", ""},
      {"a translation names the default scale", job, {"-t", "x:1", "part.nc"}, 0,
       std::string(messages::kDefaultScale) + "\n" + std::string(messages::kTranslated) + "\n",
       ""},
      // The cutting box is X50:60, Y40:50: its centre moves to the origin.
      {"placing says by how much", job, {"--center", "0,0", "part.nc"}, 0,
       "Gcode placed where asked, moved by X-55 Y-45 mm.\n", ""},
      {"-w with nothing to rewrite", job, {"-w", "part.nc"}, 0, "",
       messages::nothingToRewrite("part.nc") + "\n"},
      {"-w with nothing to rewrite, quiet", job, {"-q", "-w", "part.nc"}, 0, "", ""},
      {"a picture that fails after the G-code was written", job,
       {"-q", "-t", "x:1", "-o", "out.nc", "-g", "missing/view.svg", "part.nc"}, 1, "",
       "pathwrangle: cannot write the preview: cannot create a temporary file beside "
       "'missing/view.svg': No such file or directory; the G-code was written, to 'out.nc'\n"},
      {"a picture that fails in place", job,
       {"-q", "-w", "-t", "x:1", "-g", "missing/view.svg", "part.nc"}, 1, "",
       "pathwrangle: cannot write the preview: cannot create a temporary file beside "
       "'missing/view.svg': No such file or directory; 'part.nc' was left as it was\n"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* threads : {"1", "3"}) {
      SCOPED_TRACE(threads);
      // A new directory for each run, so that no output of an earlier one can be mistaken for this
      // one's.
      ScratchDirectory dir;
      dir.write("part.nc", c.input);
      // "-J" goes in front because options are refused after the input file.
      std::vector<std::string> args = {"-J", threads};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const ToolResult result = runTool(args, testing::inDirectory(dir));
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(withoutLogPrefix(result.err), c.err);
      // Only a run that succeeds at rewriting changes the input; -w with nothing to do leaves it.
      EXPECT_EQ(dir.read("part.nc"), c.input);
    }
  }
}

// The G-code of a failed picture is there, whole, where the failure line says.
TEST(Messages, TheGCodeOfAFailedPictureIsWhereTheLineSays) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1 Y1\n");
  // The folder "missing" does not exist, so the picture fails while out.nc can still be written.
  const ToolResult result = runTool(
      {"-q", "-t", "x:1", "-o", "out.nc", "-g", "missing/view.svg", "part.nc"},
      testing::inDirectory(dir));
  EXPECT_EQ(result.status, 1);
  // X1 moved by 1 gives X2 and Y stays; the closing move has no line break after it.
  EXPECT_EQ(dir.read("out.nc"), "G1 X2 Y1 \nG1 X0 Y0");
}

// The JSON report's numbers are the decimals of the words, not the noise of single precision.
TEST(Messages, JsonNumbersAreTheDecimalsOfTheWords) {
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    ScratchDirectory dir;
    // In millimetres 3.9 x 25.4 = 99.06 and 0.3 x 25.4 = 7.62. Neither 3.9 nor 0.3 is exact in
    // binary, so stray digits would show here.
    dir.write("part.nc", "G20\nG1 X3.9 Y0.3\n");
    const ToolResult result = runTool({"-J", threads, "-j", "part.nc"}, inDirectory(dir));
    EXPECT_EQ(result.status, 0) << result.err;
    // A single move makes min and max equal, and z is null because no Z word appears. The same box
    // is expected for all moves, for cutting and for tool 0.
    const std::string box =
        R"({"min":{"x":99.06,"y":7.62,"z":null},"max":{"x":99.06,"y":7.62,"z":null}})";
    // Searching backwards from position 0 can match only at the start, so this checks a prefix;
    // the fields after "arcs" are not compared.
    EXPECT_EQ(result.out.rfind(R"({"file":"part.nc","lines":2,"units":"inch","all":)" + box +
                                   R"(,"cutting":)" + box + R"(,"rapid":null,"tools":{"0":)" + box +
                                   R"(},"feed":null,"moves":1,"arcs":0,)",
                               0),
              0u)
        << result.out;
  }
}

}  // namespace
}  // namespace pathwrangle
