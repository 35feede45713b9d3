// Scaling the drawing in its plane: X and Y and their arc words scale, Z and K keep their
// values, E follows the length of the path, and arcs of other planes are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/GCodeArray.h"
#include "tests/support/tool_names.h"
#include "rewrite/line_transform.h"
#include "texts/messages.h"
#include "rewrite/offsets.h"

namespace pathwrangle {
namespace {

// The closing line that transformLines appends is cut off by its length, so the expected outputs
// below hold just the rewritten lines.
std::string planar(const std::string& input, const char* offsets, float factor) {
  GCodeArray record;
  std::string out;
  transformLines(input, parseOffsets(offsets), ScaleFactors::planar(factor), false, &record, &out);
  return out.substr(0, out.size() - messages::kClosingLine.size());
}

TEST(Planar, ScalesTheDrawingAndKeepsTheDepth) {
  const struct {
    const char* what;
    const char* input;
    // An offset is added before the factor is applied, and to Z as well: with x:1,z:2 and factor
    // 2, X1 becomes (1 + 1) * 2 = 4, while Z-1 becomes -1 + 2 = 1 and is not multiplied.
    const char* offsets;
    // A negative factor mirrors X and Y, while E and R take its magnitude: -0.5 turns E2 into E1,
    // and -2 turns R-5 into R-10. The sign of R has to survive because it selects the longer arc.
    float factor;
    const char* output;
  } cases[] = {
      {"router pocket", "G0 Z5\nG1 Z-1.5 F100\nG1 X10 Y10\nG2 X20 Y10 I5 J0 K1\n", "", 1.5f,
       "G0 Z5 \nG1 Z-1.5000 F100 \nG1 X15 Y15 \nG2 X30 Y15 I7.5000 J0 K1 \n"},
      {"offsets still apply to Z", "G1 X1 Z-1\n", "x:1,z:2", 2.0f, "G1 X4 Z1 \n"},
      {"absolute extrusion", "M82\nG92 E0\nG1 Z0.2\nG1 X10 Y10 E2\nG1 X20 E4\n", "", 0.5f,
       "M82 \nG92 E0 \nG1 Z0.2000 \nG1 X5 Y5 E1 \nG1 X10 E2 \n"},
      {"relative extrusion", "M83\nG1 X10 E1\nG92 E5\n", "", 0.5f,
       "M83 \nG1 X5 E0.5000 \nG92 E2.5000 \n"},
      {"a mirror scales E by the magnitude", "G1 X10 Y-4 E2 Z1\n", "", -0.5f, "G1 X-5 Y2 E1 Z1 \n"},
      {"radius by the magnitude", "G2 X10 Y0 R5\nG3 X0 Y0 R-5\n", "", -2.0f,
       "G2 X-20 Y-0 R10 \nG3 X-0 Y-0 R-10 \n"},
      {"G17 canned cycle keeps its retract plane", "G81 X1 Y1 Z-2 R1\n", "z:1", 2.0f,
       "G81 X2 Y2 Z-1 R2 \n"},
      {"a G18 move that is no arc", "G18 G1 X1 Z1\n", "", 2.0f, "G18 G1 X2 Z1 \n"},
      {"firmware settings keep E", "M92 E93\nG1 X1 E1\n", "", 2.0f, "M92 E93 \nG1 X2 E2 \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(planar(c.input, c.offsets, c.factor), c.output) << c.what;
}

// Of the two negative values just X-1 is multiplied by the planar factor, so the count is 1. Z-1
// passes through unscaled and gives no reason to warn.
TEST(Planar, NoWarningForADepthThatIsNotScaled) {
  GCodeArray record;
  std::string out;
  const TransformStats stats =
      transformLines("G1 Z-1\nG1 X-1\n", {}, ScaleFactors::planar(2.0f), false, &record, &out);
  EXPECT_EQ(stats.negativeDirectionalValues, 1u);
}

TEST(Planar, RefusesArcsOutsideTheXyPlaneBeforeWritingAnything) {
  const std::string input = "G1 X1\n; the side\nG18\nG1 X1 Z1\nG2 X2 Z0 I1 K0\nG17\n";
  const std::string refusal = "pathwrangle: " + messages::planarArc(5) + "\n";
  ScratchDirectory dir;
  dir.write("part.nc", input);
  // If the tool opened its output before finding the arc, the text of this earlier result would be
  // lost.
  dir.write("part_scaled-200pct.gcode", "old");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s", "200", "-p", "part.nc"},
        std::vector<std::string>{"-s", "200", "-p", "-o", "-", "part.nc"},
        std::vector<std::string>{"-s", "200", "-p", "-w", "part.nc"}}) {
    const ToolResult result = runTool(args, inDirectory(dir));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal);
    EXPECT_EQ(dir.read("part.nc"), input);
    EXPECT_EQ(dir.read("part_scaled-200pct.gcode"), "old");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"part.nc", "part_scaled-200pct.gcode"}));
  }
  // The same arc scaled alike on all axes is fine.
  EXPECT_EQ(runTool({"-s", "200", "part.nc"}, inDirectory(dir)).status, 0);
}

TEST(Planar, WithoutAScaleItSaysItChangesNothing) {
  ScratchDirectory dir;
  dir.write("part.nc", "G1 X1 Z1\n");
  const std::string notice = std::string(messages::kPlanarUnused) + "\n";
  // A scale of 100 percent is factor 1, so -p has nothing to act on. The run still succeeds and
  // translates, X1 + 1 = 2, with the notice printed first.
  const ToolResult translated = runTool({"-p", "-t", "x:1", "-s", "100", "part.nc"}, inDirectory(dir));
  EXPECT_EQ(translated.status, 0);
  EXPECT_EQ(translated.out, notice + std::string(messages::kDefaultScale) + "\n" +
                                std::string(messages::kTranslated) + "\n");
  EXPECT_EQ(dir.read("part_translated.gcode"), "G1 X2 Z1 \nG1 X0 Y0");
  const ToolResult dump = runTool({"-p", "part.nc"}, inDirectory(dir));
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out.rfind(notice + std::string(messages::kDumpHeading), 0), 0u) << dump.out;
}

// The numbers of the Z and K words of a line, comments left out.
std::vector<double> depthWords(const std::string& line) {
  std::vector<double> values;
  bool comment = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ';') break;
    if (c == '(' || c == ')') comment = c == '(';
    if (comment || (c != 'Z' && c != 'z' && c != 'K' && c != 'k')) continue;
    std::size_t start = i + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    std::size_t end = start;
    while (end < line.size() && std::strchr("+-.0123456789", line[end]) != nullptr) ++end;
    // A letter counts as a word only with a digit in the run after it. This skips a K or Z
    // followed by other text and keeps std::stod from throwing on a lone sign or point.
    if (end > start && line.find_first_of("0123456789", start) < end) {
      values.push_back(std::stod(line.substr(start, end - start)));
    }
  }
  return values;
}

TEST(Planar, LeavesEveryDepthOfTheCorpusAsItWas) {
  const std::vector<testing::CorpusFile> corpus = corpusFiles();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the source tree";
  for (const testing::CorpusFile& file : corpus) {
    SCOPED_TRACE(file.name);
    ScratchDirectory dir;
    dir.write("job.nc", file.content);
    const ToolResult result = runTool({"-q", "-c", "-p", "-s", "250", "job.nc"}, inDirectory(dir));
    if (result.status == 1 && result.err.find("-p cannot scale the arc") != std::string::npos) {
      continue;  // a lathe or side-milling job: refused as a whole
    }
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream before(file.content);
    std::istringstream after(dir.read("job_scaled-250pct.gcode"));
    std::string in;
    std::string out;
    // Lines are compared in pairs, so the rewrite must give one line for each line read. The
    // closing line at the end of the output has no partner and is not reached.
    while (std::getline(before, in) && std::getline(after, out)) {
      if (!in.empty() && in.back() == '\r') in.pop_back();
      const std::vector<double> a = depthWords(in);
      const std::vector<double> b = depthWords(out);
      ASSERT_EQ(a.size(), b.size()) << in << " -> " << out;
      // Output values have at most four decimals, so rounding may move a depth by up to 0.00005;
      // the tolerance of 5.1e-5 leaves a little room for binary fractions.
      for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 5.1e-5) << in << " -> " << out;
    }
  }
}

}  // namespace
}  // namespace pathwrangle
