// Distances that are no positions: the control points of splines, counted from the ends of
// the move, and the peck depth of drilling cycles, are scaled and never moved; NURBS blocks
// keep every word.
#include <gtest/gtest.h>

#include <string>

#include "model/GCodeArray.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// A row of the table below: `input` goes through transformed() with `offsets` and `factors`, the
// result must equal `output`, and `what` names the row when it does not.
struct DistanceCase {
  const char* what;
  const char* input;
  // Amounts by letter as parseOffsets reads them, added before the factor: with x:5 and a factor
  // of 2, X10 becomes (10+5)*2 = X30.
  const char* offsets;
  ScaleFactors factors;
  const char* output;  // before the closing line
};

// Rewrites the whole input with a fresh record, so a row's modes come from its own lines, and
// hands back the text without the closing line.
std::string transformed(const DistanceCase& c, TransformStats* stats = nullptr) {
  GCodeArray record;
  std::string out;
  const TransformStats s =
      transformLines(c.input, parseOffsets(c.offsets), c.factors, false, &record, &out);
  if (stats != nullptr) *stats = s;
  // Relies on the output ending in the closing line; for a shorter output the unsigned subtraction
  // would wrap and substr would return the text uncut.
  return out.substr(0, out.size() - messages::kClosingLine.size());
}

TEST(CurveDistances, ControlPointsAndPecksAreScaledNeverMoved) {
  const ScaleFactors twice = ScaleFactors::uniform(2.0f);
  // The negative factor tells signed distances from magnitudes: J-2 turns into J1, while the peck
  // Q1 becomes Q0.5000.
  const ScaleFactors mirrored = ScaleFactors::uniform(-0.5f);
  // X and Y scale and Z does not, so Q shows which axis it follows: Q1 stays for a drill along Z
  // but becomes Q2 in G18, where the drill runs along Y.
  const ScaleFactors planar = ScaleFactors::planar(2.0f);
  // With a factor of 1, any change in a value comes from an amount.
  const ScaleFactors same = ScaleFactors::uniform(1.0f);
  // Rows of several lines check where a meaning ends: after G5, P1 with p:3 and a factor of 2
  // gives P4, not P8, as the amount applies and the factor does not.
  const DistanceCase cases[] = {
      {"G5: I J P Q scale as X Y Y increments", "G5 X10 Y5 I1 J2 P-3 Q4\n", "", twice,
       "G5 X20 Y10 I2 J4 P-6 Q8 \n"},
      {"G5: no amount reaches a control point, not even its own letter's",
       "G5 X10 Y5 I1 J2 P-3 Q4\n", "x:50,y:-20,i:7,j:7,p:7", same, "G5 X60 Y-15 I1 J2 P-3 Q4 \n"},
      {"G5.1: I J scale, the end moves", "G5.1 X10 Y5 I1 J2\n", "x:5,y:5", twice,
       "G5.1 X30 Y20 I2 J4 \n"},
      {"G5 sets no mode: a dwell's P after it is a time", "G5 X1 Y1 I1 J0 P0 Q1\nG4 P1\nX2 P1\n",
       "p:3", twice, "G5 X2 Y2 I2 J0 P0 Q2 \nG4 P4 \nX4 P4 \n"},
      {"G5 in G90.1: I J are still increments", "G90.1\nG5 X1 Y1 I1 J1 P1 Q1\n", "x:10,y:10", same,
       "G90.1 \nG5 X11 Y11 I1 J1 P1 Q1 \n"},
      {"G5 under -p: the XY increments scale", "G5 X1 Y1 Z1 I1 J1 P1 Q1\n", "", planar,
       "G5 X2 Y2 Z1 I2 J2 P2 Q2 \n"},
      {"a mirror turns the control points with the path", "G5 X2 Y2 I2 J-2 P4 Q4\n", "", mirrored,
       "G5 X-1 Y-1 I-1 J1 P-2 Q-2 \n"},
      {"after G5, G1 P is no control point again", "G5 X1 Y1 I1 J1 P1 Q1\nG1 X1 P1\n", "p:3", twice,
       "G5 X2 Y2 I2 J2 P2 Q2 \nG1 X2 P4 \n"},
      {"G83: Q is scaled like Z", "G83 X10 Y10 Z-10 R2 Q3\n", "", twice,
       "G83 X20 Y20 Z-20 R4 Q6 \n"},
      {"G73: Q keeps its sign under a mirror", "G73 X1 Y1 Z-4 R1 Q1\n", "", mirrored,
       "G73 X-0.5000 Y-0.5000 Z2 R-0.5000 Q0.5000 \n"},
      {"G83: Q is no position and takes no Z amount", "G83 X1 Y1 Z-4 R1 Q1\nX2 Q2\n", "z:1", same,
       "G83 X1 Y1 Z-3 R2 Q1 \nX2 Q2 \n"},
      {"G83 under -p: Q stays with Z", "G83 X1 Y1 Z-4 R1 Q1\n", "", planar,
       "G83 X2 Y2 Z-4 R1 Q1 \n"},
      {"G83 in G18: Q is along Y", "G18\nG83 X1 Z1 Y-4 R1 Q1\n", "", planar,
       "G18 \nG83 X2 Z1 Y-8 R2 Q2 \n"},
      {"other cycles keep Q: G76 Q is an angle", "G76 P1 Z-5 I-1 J0.5 K1 Q29.5\nG81 Z-1 R1 Q1\n",
       "", twice, "G76 P1 Z-10 I-2 J1 K2 Q29.5000 \nG81 Z-2 R2 Q1 \n"},
      {"G80 ends the peck", "G83 Z-1 R1 Q1\nG80\nG1 X1 Q1\n", "", twice,
       "G83 Z-2 R2 Q2 \nG80 \nG1 X2 Q1 \n"},
      {"NURBS blocks keep every word, to G5.3",
       "G1 X1 Y1\nG5.2 X0 Y0 P1 L3\nX1 Y1 P1\nX2 Y0 P1\nG5.3\nG1 X1 Y1\n", "x:50,p:1", twice,
       "G1 X102 Y2 \nG5.2 X0 Y0 P1 L3 \nX1 Y1 P1 \nX2 Y0 P1 \nG5.3 \nG1 X102 Y2 \n"},
  };
  for (const DistanceCase& c : cases) EXPECT_EQ(transformed(c), c.output) << c.what;
}

TEST(CurveDistances, TheFirstNurbsLineIsCounted) {
  TransformStats stats;
  transformed({"", "G1 X1\n(a)\nG5.2 X0 Y0 P1 L3\nX1 Y1 P1\nG5.3\nG5.2 X0 Y0 P1 L3\nG5.3\n", "",
               ScaleFactors::uniform(2.0f), ""},
              &stats);
  EXPECT_EQ(stats.firstNurbsLine, 3u);
  // Neither G5 nor a lone G5.3 opens a NURBS block, and 0 stands for none; transformed()
  // overwrites `stats` whole, so the earlier 3 cannot linger.
  transformed({"", "G5 X1 Y1 I1 J1 P1 Q1\nG5.3\n", "", ScaleFactors::uniform(2.0f), ""}, &stats);
  EXPECT_EQ(stats.firstNurbsLine, 0u);
}

}  // namespace
}  // namespace pathwrangle
