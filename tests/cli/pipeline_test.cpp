// The tool where G-code is made: reading standard input and pipes, writing standard output
// or a named file, rewriting in place as a slicer's post-processing script, and refusing
// arguments that are not what they claim before anything is read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tool_names.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// Runs the built tool as a child process and compares its exit status, standard output, standard
// error and the files it leaves with exact expectations. Each test makes its own scratch
// directory, so a listing of its entries shows stray output or leftover temporary files. Plain
// runs go through runIn; tests that need standard input, a shell or a file size limit fill in a
// ToolRun and hand it to runTool. Expected texts come from the message table where it has them,
// and these constants add the newline that ends each message.
const std::string kTranslated = std::string(messages::kTranslated) + "\n";
const std::string kScaled = std::string(messages::kScaled) + "\n";
// Expected when offsets are given without -s, ahead of the line that reports the move; a run with
// -s does not print it.
const std::string kDefaultScale = std::string(messages::kDefaultScale) + "\n";

// Runs in the scratch directory, so file names in the arguments are relative to it and match those
// passed to dir.write and dir.read.
ToolResult runIn(const ScratchDirectory& dir, const std::vector<std::string>& args) {
  return runTool(args, inDirectory(dir));
}

// Each is refused with status 1 and one line on standard error, and nothing is written.
TEST(Pipeline, RefusesBadArgumentsBeforeReadingAnything) {
  // Each message is given without its "pathwrangle: " prefix. 1e39 fits a double but not a float,
  // whose largest value is about 3.4e38, so it is refused as not finite, while "nan" counts as no
  // number. Offsets are judged piece by piece: in "x:1,y" only "y" is named, and since y is a
  // valid key, what it lacks is the number.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-s", "abc"}, messages::invalidScale("abc", messages::kNotANumber)},
      {{"-s", ""}, messages::invalidScale("", messages::kNotANumber)},
      {{"-s", "1e39"}, messages::invalidScale("1e39", messages::kNotFinite)},
      {{"-s", "nan"}, messages::invalidScale("nan", messages::kNotANumber)},
      {{"-t", "foo"}, messages::invalidOffsetKey("foo", "foo")},
      {{"-t", "q:5"}, messages::invalidOffsetKey("q:5", "q")},
      {{"-t", "x10"}, messages::invalidOffsetKey("x10", "x10")},
      {{"-t", "x:"}, messages::invalidOffset("x:", messages::kNotANumber)},
      {{"-t", "x:abc"}, messages::invalidOffset("x:abc", messages::kNotANumber)},
      {{"-t", ":5"}, messages::invalidOffsetKey(":5", "")},
      {{"-t", "x:1,y"}, messages::invalidOffset("y", messages::kNotANumber)},
      {{"-t", "x:1e39"}, messages::invalidOffset("x:1e39", messages::kNotFinite)},
      {{"-t", "xy:5"}, messages::invalidOffsetKey("xy:5", "xy")},
      {{"-i", "part.nc", "other.nc"}, std::string(messages::kInputTwice)},
      {{"part.nc", "other.nc"}, std::string(messages::kOneInput)},
      {{"part.nc", "-s", "150"}, messages::optionAfterInput("-s", "part.nc")},
      {{"-k", "part.nc", "other.nc", "-o", "out.nc"}, messages::optionAfterInput("-o", "part.nc")},
      {{"-w", "-o", "out.nc", "part.nc"}, std::string(messages::kInPlaceAndOutput)},
      {{"-w", "-"}, std::string(messages::kInPlaceNeedsAFile)},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    ScratchDirectory dir;
    dir.write("part.nc", "G1 X1\n");
    std::vector<std::string> all = args;
    // The -s and -t cases carry no input, so a good one is added and the option's value is the
    // only fault. It has to be -i at the front: a bare part.nc before an option is itself refused,
    // as the "part.nc -s 150" case shows.
    if (args[0] == "-s" || args[0] == "-t") all.insert(all.begin(), {"-i", "part.nc"});
    const ToolResult result = runIn(dir, all);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pathwrangle: " + message + "\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
  }
}

TEST(Pipeline, AcceptsEmptyPiecesAndLeadingNumbers) {
  // The X of 1 gains the offset: 1 + 1.5 is written 2.5000, while whole results stay bare. In the
  // last case blanks are ignored, the empty piece is skipped and "=" serves as well as ":", giving
  // 1 + 2 = 3. Even with no offset the line is rewritten with a trailing space and the closing G1
  // X0 Y0 is added.
  const std::pair<const char*, const char*> cases[] = {
      {"", "G1 X1 \nG1 X0 Y0"},
      {"x:1,", "G1 X2 \nG1 X0 Y0"},
      {"x:1.5mm", "G1 X2.5000 \nG1 X0 Y0"},
      {"x:1.5 MM ", "G1 X2.5000 \nG1 X0 Y0"},
      {" x : 2 ,  ,e=1", "G1 X3 \nG1 X0 Y0"},
  };
  for (const auto& [offsets, written] : cases) {
    SCOPED_TRACE(offsets);
    ScratchDirectory dir;
    dir.write("part.nc", "G1 X1\n");
    // Without -o or -w the result goes to a name built from the input's, here
    // part_translated.gcode.
    const ToolResult result = runIn(dir, {"-t", offsets, "part.nc"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("part_translated.gcode"), written);
  }
}

TEST(Pipeline, StandardInputToStandardOutputHoldsOnlyGCode) {
  ScratchDirectory dir;
  ToolRun how = inDirectory(dir);
  how.standardInput = "G1 X-1 Y2\n";
  // Three spellings of one run: with "-" as input, the output goes to standard output even without
  // -o.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s", "200", "-"},
        std::vector<std::string>{"-s", "200", "-i", "-"},
        std::vector<std::string>{"-s", "200", "-o", "-", "-"}}) {
    const ToolResult result = runTool(args, how);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "G1 X-2 Y4 \nG1 X0 Y0");
    // Standard output carries the G-code here, so the warning about X-1, its summary and the
    // closing message must all go to standard error.
    EXPECT_EQ(result.err, std::string(messages::kNegativeValue) + "\n" +
                              messages::negativeValuesScaled(1, 1) + "\n" + kScaled);
  }
  // With -q only the G-code is left.
  const ToolResult quiet = runTool({"-q", "-t", "x:1", "-"}, how);
  EXPECT_EQ(quiet.status, 0);
  // X is -1 + 1 = 0; Y has no offset and stays 2.
  EXPECT_EQ(quiet.out, "G1 X0 Y2 \nG1 X0 Y0");
  EXPECT_EQ(quiet.err, "");
  // Standard input in dump mode, and a file to standard output.
  const ToolResult dump = runTool({"-q", "-"}, how);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // report begins with that line.
  EXPECT_EQ(dump.out.rfind("Min X-offset value: -1.000000\n", 0), 0u) << dump.out;
  dir.write("part.nc", "G1 X1\n");
  const ToolResult out = runIn(dir, {"-o", "-", "-t", "x:1", "part.nc"});
  EXPECT_EQ(out.out, "G1 X2 \nG1 X0 Y0");
  EXPECT_EQ(out.err, kDefaultScale + kTranslated);
  // "-o -" must not create a file named "-".
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.nc"});
}

TEST(Pipeline, QuietKeepsTheReportAndTheErrors) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X-1 Y2\n#1=2\n");
  const ToolResult dump = runIn(dir, {"-q", "part.nc"});
  EXPECT_EQ(dump.status, 0);
  // A single point has equal minimum and maximum, so width and height are 0.
  EXPECT_EQ(dump.out,
            "Min X-offset value: -1.000000\nMax X-offset value: -1.000000\n"
            "Min Y-offset value: 2.000000\nMax Y-offset value: 2.000000\n"
            "Max width: 0.000000mm\nMax height: 0.000000mm\n");
  const ToolResult rewrite = runIn(dir, {"-q", "-s", "200", "part.nc"});
  EXPECT_EQ(rewrite.status, 0);
  EXPECT_EQ(rewrite.out, "");
  EXPECT_EQ(dir.read("part_scaled-200pct.gcode"), "G1 X-2 Y4 \n#1=2\nG1 X0 Y0");
  // The directory "missing" does not exist, so the temporary file that would later become the
  // output cannot be created beside it. Even with -q the failure is told twice: the general
  // message on standard output, the reason on standard error.
  const ToolResult failed = runIn(dir, {"-q", "-s", "200", "-o", "missing/out.nc", "part.nc"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, std::string(messages::kSaveFailed) + "\n");
  EXPECT_EQ(failed.err,
            "pathwrangle: cannot create a temporary file beside 'missing/out.nc': No such file or "
            "directory\n");
}

TEST(Pipeline, OutputGoesWhereMinusOSays) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1\n");
  dir.write("moved.gcode.old", "old");
  ::mkdir(dir.file("sub").c_str(), 0755);
  EXPECT_EQ(runIn(dir, {"-t", "x:1", "-o", "sub/moved.nc", "part.nc"}).status, 0);
  EXPECT_EQ(dir.read("sub/moved.nc"), "G1 X2 \nG1 X0 Y0");
  // The input itself may be the output: it is read whole before it is replaced.
  EXPECT_EQ(runIn(dir, {"-t", "x:1", "-o", "part.nc", "part.nc"}).status, 0);
  EXPECT_EQ(dir.read("part.nc"), "G1 X2 \nG1 X0 Y0");
  // In dump mode -o and -w write nothing.
  const ToolResult dump = runIn(dir, {"-o", "never.nc", "part.nc"});
  EXPECT_EQ(dump.status, 0);
  EXPECT_FALSE(dir.exists("never.nc"));
  EXPECT_EQ(runIn(dir, {"-w", "part.nc"}).status, 0);
  // Still 2 from the -o run above: -w without a scale or an offset must not rewrite the file.
  EXPECT_EQ(dir.read("part.nc"), "G1 X2 \nG1 X0 Y0");
}

// As PrusaSlicer and its kin run a post-processing script: the line through the shell, with
// the temporary G-code path appended, the file changed in place, and a non-zero status (with
// standard error shown to the user) aborting the export.
TEST(Pipeline, SlicerPostProcessingRewritesInPlace) {
  ScratchDirectory dir;
  // The space and the "#" would split the path or start a comment if the shell line did not quote
  // it.
  const std::string path = dir.file("my print #2.gcode");
  dir.write("my print #2.gcode", "; generated by a slicer\r\nG1 X1 Y1 E0.5\r\n; thumbnail\r\n");
  ::chmod(path.c_str(), 0640);
  ToolRun shell = inDirectory(dir);
  shell.executable = "/bin/sh";
  // This -c belongs to the tool; the one passed separately to runTool belongs to the shell.
  const std::string line = std::string(PATHWRANGLE_BINARY) + " -c -w -t x:10,y:5";
  const ToolResult result = runTool({"-c", line + " '" + path + "'"}, shell);
  EXPECT_EQ(result.status, 0) << result.err;
  // Every line goes to standard error, which is what the slicer shows.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kDefaultScale + std::string(messages::kTranslated) + "\n");
  // -w keeps every byte it does not move.
  EXPECT_EQ(dir.read("my print #2.gcode"),
            "; generated by a slicer\r\nG1 X11 Y6 E0.5\r\n; thumbnail\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits, which must still be the 0640 set
  // before the rewrite.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"my print #2.gcode"});

  // Simplify3D's form, and a write that fails: the file stays as it was.
  const std::string before = dir.read("my print #2.gcode");
  // The limit reaches the tool through the shell. The file is longer than 8 bytes, so writing its
  // replacement fails part way with "File too large".
  shell.fileSizeLimit = 8;
  const ToolResult failed =
      runTool({"-c", std::string(PATHWRANGLE_BINARY) + " -c -w -t x:10 \"" + path + "\""}, shell);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, kDefaultScale + std::string(messages::kSaveFailed) +
                            "\npathwrangle: cannot write '" + path + "': File too large\n");
  EXPECT_EQ(dir.read("my print #2.gcode"), before);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"my print #2.gcode"});
}

TEST(Pipeline, InPlaceEditsTheFileALinkPointsTo) {
  ScratchDirectory dir;
  dir.write("real.nc", "G1 X1\n");
  ASSERT_EQ(::symlink("real.nc", dir.file("link.nc").c_str()), 0);
  EXPECT_EQ(runIn(dir, {"-w", "-t", "x:1", "link.nc"}).status, 0);
  EXPECT_EQ(dir.read("real.nc"), "G1 X2\n");
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it; a rewrite that replaced link.nc
  // with a regular file would fail the check below.
  ASSERT_EQ(::lstat(dir.file("link.nc").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(Pipeline, AnInputThatIsNoRegularFileIsReadLikeStandardInput) {
  ScratchDirectory dir;
  ToolRun how = inDirectory(dir);
  how.standardInput = "G1 X1\n";
  const ToolResult viaDevice = runTool({"-t", "x:1", "/dev/stdin"}, how);
  EXPECT_EQ(viaDevice.status, 0);
  EXPECT_EQ(viaDevice.out, "G1 X2 \nG1 X0 Y0");
  EXPECT_EQ(viaDevice.err, kDefaultScale + kTranslated);
  ToolRun shell = inDirectory(dir);
  // Process substitution, <(...), is a bash feature that a plain /bin/sh need not have. It hands
  // the tool a path to a pipe.
  shell.executable = "/bin/bash";
  const ToolResult substituted =
      runTool({"-c", std::string(PATHWRANGLE_BINARY) + " -q -s 200 <(echo G1 X3)"}, shell);
  EXPECT_EQ(substituted.status, 0) << substituted.err;
  EXPECT_EQ(substituted.out, "G1 X6 \nG1 X0 Y0");
  // A stream has no file to put back, so -w is refused just as it is for "-".
  EXPECT_EQ(runTool({"-w", "-t", "x:1", "/dev/stdin"}, how).err,
            "pathwrangle: " + std::string(messages::kInPlaceNeedsAFile) + "\n");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Pipeline, StandardOutputThatCannotBeWrittenFailsTheRun) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1\n");
  ToolRun shell = inDirectory(dir);
  shell.executable = "/bin/sh";
  // ">&-" closes standard output before the tool starts, and /dev/full accepts being opened but
  // fails each write for lack of space.
  const std::pair<const char*, const char*> redirects[] = {
      {">&-", "Bad file descriptor"}, {">/dev/full", "No space left on device"}};
  for (const auto& [redirect, reason] : redirects) {
    SCOPED_TRACE(redirect);
    const ToolResult result = runTool(
        {"-c", std::string(PATHWRANGLE_BINARY) + " -t x:1 -o - part.nc " + redirect}, shell);
    EXPECT_EQ(result.status, 1);
    // With "-o -" the general failure message goes to standard error too, unlike a failed save to
    // a named file.
    EXPECT_EQ(result.err, kDefaultScale + std::string(messages::kSaveFailed) +
                              "\npathwrangle: cannot write standard output: " + reason + "\n");
  }
}

TEST(Pipeline, ReadErrorPartWayThroughAStreamEndsWithStatusOne) {
  ScratchDirectory dir;
  ToolRun how = inDirectory(dir);
  std::string text;
  // 200000 lines of 6 bytes make 1.2 MB, enough for output to start before the bad byte at the end
  // is reached.
  for (int i = 0; i < 200000; ++i) text += "G1 X1\n";
  // In UTF-8, E9 opens a three-byte sequence, so a newline straight after it is invalid.
  how.standardInput = text + "G1 X\xE9\n";
  const ToolResult result = runTool({"-q", "-t", "x:1", "-"}, how);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Error opening input: 'standard input' is not valid UTF-8"),
            std::string::npos)
      << result.err;
  // What was rewritten before the error has gone out already.
  EXPECT_EQ(result.out.rfind("G1 X2 \n", 0), 0u);
}

TEST(Pipeline, RefusesBinaryGCode) {
  ScratchDirectory dir;
  // The length is explicit because the text holds zero bytes, at the first of which a plain C
  // string would end: 4 letters and 7 more bytes make 11.
  dir.write("part.bgcode", std::string("GCDE\1\0\0\0\0\0\xFF", 11));
  // The time and the process number change from run to run, so a pattern stands in for them.
  // regex_match must cover the whole text, so nothing else may appear on standard error.
  const std::regex logLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} pathwrangle\[\d+\] )"
                           R"(Error opening input: 'part.bgcode' is binary G-code; export plain )"
                           R"(text G-code\n)");
  for (const char* scale : {"1", "150"}) {
    const ToolResult result = runIn(dir, {"-s", scale, "part.bgcode"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(std::regex_match(result.err, logLine)) << result.err;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"part.bgcode"});
}

}  // namespace
}  // namespace pathwrangle
