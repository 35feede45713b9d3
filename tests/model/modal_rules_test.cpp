// The words of a line move by what they mean in the modes in force: small programs with the
// output and the extent each rule gives.
#include <gtest/gtest.h>

#include <string>

#include "model/GCodeArray.h"
#include "report/bounds_report.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"

namespace pathwrangle {
namespace {

// Runs one program through transformLines and returns the text before the closing line. That line
// is cut off by its length, not by its content, so the expected texts rest on it being exactly as
// long as "G1 X0 Y0" with no line break after it. If the output were shorter, the unsigned
// subtraction would wrap and substr would return all of it.
std::string transformed(const std::string& input, const char* offsets, float factor) {
  GCodeArray record;
  std::string out;
  transformLines(input, parseOffsets(offsets), factor, false, &record, &out);
  return out.substr(0, out.size() - std::string("G1 X0 Y0").size());
}

// One row of the table. An offset is added before scaling, so X1 with x:10 and factor 2 becomes (1
// + 10) * 2 = 22.
struct ModalCase {
  const char* rule;
  const char* input;
  const char* offsets;
  float factor;
  // Each word is followed by a space, the last one included, so a transformed line ends in a space
  // and a line break.
  const char* output;  // before the closing line
};

TEST(ModalRules, EachRuleMovesWordsByTheirMeaning) {
  // Some words look untouched but were moved: with z:1 and factor 2, the Z-2 of G81 becomes (-2 +
  // 1) * 2 = -2. Its R1 is a plane there and becomes (1 + 1) * 2 = 4, while after G80 the R1 of G2
  // is a radius and becomes 2. In the row with an own key, I5 takes both i:1 and x:10, giving (5 +
  // 1 + 10) * 2 = 32, and J6 is only scaled to 12.
  const ModalCase cases[] = {
      {"slicer end block: increments take no offset",
       "G91\nG1 E-2 Z0.2 F2400\nG1 X5 Y5 F3000\nG1 Z10\nG90\n",
       "x:50,y:50", 1.0f, "G91 \nG1 E-2 Z0.2000 F2400 \nG1 X5 Y5 F3000 \nG1 Z10 \nG90 \n"},
      {"slicer end block: increments are scaled", "G91\nG1 X5 Y5 F3000\n", "", 2.0f,
       "G91 \nG1 X10 Y10 F3000 \n"},
      {"keys of other letters stay literal in G91", "G91\nG1 X1 E2 F100\n", "e:1,f:10,x:5", 1.0f,
       "G91 \nG1 X1 E3 F110 \n"},
      {"G91.1 is no distance mode", "G91.1\nG1 X1\n", "x:10", 1.0f, "G91.1 \nG1 X11 \n"},
      {"G90 after G91 on one line wins", "G91\nG91 G90 G0 X1\nG90 G91 G0 X1\n", "x:10", 1.0f,
       "G91 \nG91 G90 G0 X11 \nG90 G91 G0 X1 \n"},
      {"G53 is machine coordinates", "G1 X1\nG53 G0 Z0 X1\n", "x:10,z:1", 2.0f,
       "G1 X22 \nG53 G0 Z0 X1 \n"},
      {"homing keeps its words and its G91 stays", "G28 G91 Z0\nG1 X1\nG90\nG1 X1\n", "x:10,z:1",
       2.0f, "G28 G91 Z0 \nG1 X2 \nG90 \nG1 X22 \n"},
      {"every G28 and G30 form keeps its words", "G30\nG28 X5\nG28.1 X5 Y1\nG30.1 Z2\n",
       "x:1,y:1,z:1", 2.0f, "G30 \nG28 X5 \nG28.1 X5 Y1 \nG30.1 Z2 \n"},
      {"G92 of a placed axis is transformed", "G1 X5 Y5\nG92 X0\nG91\nG92 Y1\n", "x:10,y:20", 2.0f,
       "G1 X30 Y50 \nG92 X20 \nG91 \nG92 Y42 \n"},
      {"G92 before any move keeps the operator's origin", "G92 X0 Y0 Z0\nG1 X1\n", "x:10,z:1",
       2.0f, "G92 X0 Y0 Z0 \nG1 X22 \n"},
      {"G92 after homing that axis", "G1 X5 Y5\nG28 X0\nG92 X0 Y0\n", "x:10,y:20", 2.0f,
       "G1 X30 Y50 \nG28 X0 \nG92 X0 Y40 \n"},
      {"G28 naming no axis homes all", "G1 X5 Y5\nG28\nG92 X0 Y0\n", "x:10,y:20", 2.0f,
       "G1 X30 Y50 \nG28 \nG92 X0 Y0 \n"},
      {"Marlin's G28 W homes all", "G1 X5 Y5\nG28 W\nG92 X0 Y0\n", "x:10,y:20", 1.0f,
       "G1 X15 Y25 \nG28 W0 \nG92 X0 Y0 \n"},
      {"G53 moves forget an axis", "G1 X5 Y5\nG53 G0 X0\nG92 X0 Y0\n", "x:10,y:20", 1.0f,
       "G1 X15 Y25 \nG53 G0 X0 \nG92 X0 Y20 \n"},
      {"an increment does not place an axis", "G91\nG1 X5\nG92 X0\n", "x:10", 2.0f,
       "G91 \nG1 X10 \nG92 X0 \n"},
      {"G10 L20 sets the position like G92", "G1 X5\nG10 L20 P1 X0\n", "x:10", 1.0f,
       "G1 X15 \nG10 L20 P1 X10 \n"},
      {"other G10 forms and G92.x keep their words",
       "G1 X5\nG10 L2 P1 X5\nG92.1\nG92.2 X1\nG52 X3\n",
       "x:10,p:1", 2.0f, "G1 X30 \nG10 L2 P1 X5 \nG92.1 \nG92.2 X1 \nG52 X3 \n"},
      {"G90.1 arc centres are positions", "G90.1\nG2 X1 Y1 I5 J6 K1\n", "x:10,y:20,z:1", 1.0f,
       "G90.1 \nG2 X11 Y21 I15 J26 K2 \n"},
      {"G90.1 adds the axis offset after an own key", "G90.1\nG2 X1 Y1 I5 J6\n", "i:1,x:10", 2.0f,
       "G90.1 \nG2 X22 Y2 I32 J12 \n"},
      {"G91.1 arc centres are offsets", "G2 X1 Y1 I5 J6\n", "x:10,y:20", 1.0f,
       "G2 X11 Y21 I5 J6 \n"},
      {"canned cycle in G17: R is a Z plane", "G81 X1 Y1 Z-2 R1\nX2\nG80\nG2 X1 Y0 R1\n",
       "x:10,y:20,z:1", 2.0f, "G81 X22 Y42 Z-2 R4 \nX24 \nG80 \nG2 X22 Y40 R2 \n"},
      {"canned R is scaled with its sign", "G83 Z-2 R1 Q1\nG0 X1\nG2 X1 R1\n", "z:1", -1.0f,
       "G83 Z1 R-2 Q1 \nG0 X-1 \nG2 X-1 R1 \n"},
      {"canned cycle in G18: R is a Y plane", "G18\nG81 X1 Y1 Z-2 R1\n", "y:20,z:1", 1.0f,
       "G18 \nG81 X1 Y21 Z-1 R21 \n"},
      {"canned cycle in G19: R is an X plane", "G19 G73 Z1 R2\n", "x:10", 1.0f,
       "G19 G73 Z1 R12 \n"},
      {"canned cycle in G91: R is an increment", "G91\nG81 X1 Y1 Z-2 R1\n", "x:10,z:1", 2.0f,
       "G91 \nG81 X2 Y2 Z-4 R2 \n"},
      {"an own R key still applies to a retract plane", "G81 Z-2 R1\n", "r:1,z:1", 1.0f,
       "G81 Z-1 R3 \n"},
      {"firmware settings keep every word",
       "M92 X80 Y80 E93\nM201 X1000\nM84 X Y E\nM204 P1500 R1500\nM851 Z-1.2\n",
       "x:1,y:1,z:1,e:1,p:1,r:1", 2.0f,
       "M92 X80 Y80 E93 \nM201 X1000 \nM84 X0 Y0 E0 \nM204 P1500 R1500 \nM851 Z-1.2000 \n"},
      {"machine-control M codes share a line with a move", "X9.3 Y0.3 M3 S0\nM5 X1\n", "x:1", 2.0f,
       "X20.6000 Y0.6000 M3 S0 \nM5 X4 \n"},
      {"every machine-control range shares a line with a move",
       "X1 M30\nX1 M48\nX1 M53\nX1 M60\nX1 M62 P1\nX1 M68 E0 Q1\nX1 M9\n", "x:1", 1.0f,
       "X2 M30 \nX2 M48 \nX2 M53 \nX2 M60 \nX2 M62 P1 \nX2 M68 E0 Q1 \nX2 M9 \n"},
      {"an M code beside a G code is a move", "G1 X1 M400\n", "x:1", 1.0f, "G1 X2 M400 \n"},
      {"tool length offsets keep their words", "G43.1 Z1\nG43.2 Z2\nG43 H1 Z3\n", "z:1", 2.0f,
       "G43.1 Z1 \nG43.2 Z2 \nG43 H1 Z8 \n"},
  };
  // Rows are independent, since transformed() starts a new record and output for each. EXPECT lets
  // the rest run after a failure, and the rule text names the row that failed.
  for (const ModalCase& c : cases) {
    EXPECT_EQ(transformed(c.input, c.offsets, c.factor), c.output) << c.rule;
  }
}

TEST(ModalRules, LinesOfParametersSetTheirModesAndCommentsNone) {
  // The line with #1 comes out as written, without the trailing space, yet its G91 holds for the
  // next line, where X1 takes no offset.
  EXPECT_EQ(transformed("G91 X#1\nG1 X1\n", "x:10", 1.0f), "G91 X#1\nG1 X1 \n");
  // G20 leaves the distances absolute, so the offset and factor are written into an expression
  // around #1. The plain X1 after it gives the same sum worked out, 22.
  EXPECT_EQ(transformed("G20 X#1\nG1 X1\n", "x:10", 2.0f), "G20 X[[#1+10]*2]\nG1 X22 \n");
  // Comments are dropped from the output and the G91 in them sets nothing, so both moves become
  // X11.
  EXPECT_EQ(transformed("(G91)\nG1 X1 ; G91\nG1 X1\n", "x:10", 1.0f), "G1 X11 \nG1 X11 \n");
}

// If the mode were settled from the first words alone, the early X1 words would come out as X11.
// With the G91 last, all 5000 must stay X1.
TEST(ModalRules, ALongLineTakesItsModeFromAllOfItsWords) {
  // The G91 comes after more words than the reader holds at a time.
  std::string line = "G1";
  std::string expected = "G1 ";
  for (int i = 0; i < 5000; ++i) {
    line += " X1";
    expected += "X1 ";
  }
  // The short line after the long one checks that the G91 also carries over to the next line.
  line += " G91\nG1 X1\n";
  expected += "G91 \nG1 X1 \n";
  EXPECT_EQ(transformed(line, "x:10", 1.0f), expected);
}

TEST(ModalRules, ExtentCountsOnlyAbsoluteWorkPositions) {
  // Only the first and last G1 count, giving X 10 to 20 and Y 5 to 10. The rest are an increment,
  // a machine coordinate move, homing, position setting and settings. The bare X and Y of M84
  // would otherwise read as 0 and pull both minimums down.
  const std::string input =
      "G1 X10 Y10\nG91\nG1 X100 Y100\nG90\nG53 G0 X-50 Y-50\nG28 X-70\nG30 Y-70\n"
      "G92 X500\nG10 L20 P1 Y500\nM206 X-99\nM84 X Y\nG1 X20 Y5\n";
  std::string report;
  dumpGCodeInformation(input, &report);
  EXPECT_EQ(report,
            "Min X-offset value: 10.000000\nMax X-offset value: 20.000000\n"
            "Min Y-offset value: 5.000000\nMax Y-offset value: 10.000000\n"
            "Max width: 10.000000mm\nMax height: 5.000000mm\n");
}

}  // namespace
}  // namespace pathwrangle
