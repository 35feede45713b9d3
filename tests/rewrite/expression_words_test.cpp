// Words whose values are parameters or expressions are moved by the controller: the run's edit
// is written around them, in LinuxCNC's brackets, by both renderings alike.
#include "rewrite/expression_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "model/GCodeArray.h"
#include "platform/line_splitter.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"

namespace pathwrangle {
namespace {

struct Rewritten {
  std::string text;
  TransformStats stats;
};

// Runs `input` through a transformer, keeping bytes or not; the closing line is left out.
Rewritten run(std::string_view input, const char* offsets, const ScaleFactors& factors, bool keep,
              std::uint64_t* refusedLine = nullptr) {
  const Offsets list = offsets != nullptr ? parseOffsets(offsets) : Offsets{};
  GCodeArray record;
  LineTransformer transformer(list, factors, false, &record);
  if (keep) transformer.keepBytes();
  if (refusedLine != nullptr) transformer.refuseArcsOutsideXy();
  Rewritten result;
  LineSplitter lines(input);
  std::string_view piece;
  while (lines.next(&piece)) {
    transformer.transformLine(piece, lines.atFinalPiece() ? "" : "\n", lines.atFinalPiece(),
                              &result.text);
  }
  result.stats = transformer.stats();
  if (refusedLine != nullptr) *refusedLine = transformer.refusedLine();
  return result;
}

struct WrapCase {
  const char* input;
  const char* offsets;  // -t text, or nullptr
  ScaleFactors factors;
  const char* output;
  unsigned wrapped;    // words the controller moves
  unsigned unchanged;  // lines left unchanged and warned about
};

TEST(ExpressionWords, AreWrappedInTheEditWhereTheyStand) {
  const ScaleFactors one = ScaleFactors::uniform(1.0f);
  const WrapCase cases[] = {
      {"G1 X#1\n", "x:10", one, "G1 X[#1+10]\n", 1, 0},
      {"G1 X#1\n", "x:-10", one, "G1 X[#1-10]\n", 1, 0},
      {"G1 X[2019*#3+#5]\n", nullptr, ScaleFactors::uniform(1.5f), "G1 X[[2019*#3+#5]*1.5]\n", 1,
       0},
      {"G1 X#1\n", "x:10", ScaleFactors::uniform(1.5f), "G1 X[[#1+10]*1.5]\n", 1, 0},
      // Named parameters and functions, the blank before a value kept.
      {"G0 X#<x> Y SIN[30]\n", "x:-10,y:2.5", one, "G0 X[#<x>-10] Y [SIN[30]+2.5]\n", 2, 0},
      {"g0 y-atan[1]/[2] z#<_z>\n", nullptr, ScaleFactors::uniform(2.0f),
       "g0 y[-atan[1]/[2]*2] z[#<_z>*2]\n", 2, 0},
      // A G91 increment is only scaled; I and J are increments, R a radius.
      {"G91 G1 X#1 Y[#2]\n", "x:10,y:10", ScaleFactors::uniform(2.0f), "G91 G1 X[#1*2] Y[[#2]*2]\n",
       2, 0},
      {"G2 X#1 Y#2 I#3 J#4\n", "x:1,y:1", ScaleFactors::uniform(2.0f),
       "G2 X[[#1+1]*2] Y[[#2+1]*2] I[#3*2] J[#4*2]\n", 4, 0},
      {"G3 X#1 Z#2 R#5\n", nullptr, ScaleFactors::uniform(-0.5f),
       "G3 X[#1*-0.5] Z[#2*-0.5] R[#5*0.5]\n", 3, 0},
      // In the XY plane only, Z keeps its value.
      {"G1 X#1 Z#1\n", nullptr, ScaleFactors::planar(2.0f), "G1 X[#1*2] Z#1\n", 1, 0},
      // An amount of 0 and a factor of 1 wrap nothing.
      {"G1 X#1 Y[#2]\n", "x:0", one, "G1 X#1 Y[#2]\n", 0, 0},
      // Literal numbers of the line move in place; a word that does not move stays.
      {"G1 X2.5 Y#1 F#2\n", "x:1,y:1", one, "G1 X3.5 Y[#1+1] F#2\n", 1, 0},
      // Assignments, o-word lines and conditions stay as written, and are no warning.
      {"#1=[#1+5]\n#<a> = 2 (set)\no100 sub\no101 if [#1 GT 2]\nN5 o100 call [1] [2]\n", "x:1",
       ScaleFactors::uniform(2.0f),
       "#1=[#1+5]\n#<a> = 2 (set)\no100 sub\no101 if [#1 GT 2]\nN5 o100 call [1] [2]\n", 0, 0},
      // An assignment beside a move is no assignment line: it is kept and warned about.
      {"#1=5 G1 X#1\n", "x:1", one, "#1=5 G1 X#1\n", 0, 1},
      // A G word given by a parameter hides the line's modes; braces are no words.
      {"G#1 X#2\nG1 X{move.axes[0].max}\n", "x:1", one, "G#1 X#2\nG1 X{move.axes[0].max}\n", 0, 2},
      // A subroutine's body moves in the modes in force where it stands.
      {"o100 sub\nG0 X#1\no100 endsub\nG91 G0 X#2\no100 call [1]\n", "x:5", one,
       "o100 sub\nG0 X[#1+5]\no100 endsub\nG91 G0 X#2\no100 call [1]\n", 1, 0},
  };
  for (const WrapCase& c : cases) {
    for (const bool keep : {true, false}) {
      const Rewritten result = run(c.input, c.offsets, c.factors, keep);
      EXPECT_EQ(result.text, c.output) << c.input << (keep ? " with -k" : " without -k");
      EXPECT_EQ(result.stats.wrappedWords, c.wrapped) << c.input;
      EXPECT_EQ(result.stats.unchangedParameterLines, c.unchanged) << c.input;
    }
  }
}

// Placing the job adds its amount after the scale, to parametric words too.
TEST(ExpressionWords, TakeThePlacingAmountAfterTheScale) {
  const Offsets offsets = {Offset("X", 10.0f, AmountUnit::kFile, false),
                           Offset("X", 4.0f, AmountUnit::kFile, true),
                           Offset("Y", -2.5f, AmountUnit::kFile, true)};
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "rendered");
    GCodeArray record;
    LineTransformer transformer(offsets, ScaleFactors::uniform(1.5f), false, &record);
    if (keep) transformer.keepBytes();
    std::string out;
    transformer.transformLine("G1 X#1 Y#2", "", true, &out);
    // Without -k every line ends in a line feed; kept, the line's own break (none here).
    EXPECT_EQ(out, std::string("G1 X[[[#1+10]*1.5]+4] Y[[#2*1.5]-2.5]") + (keep ? "" : "\n"));
  }
}

TEST(ExpressionWords, LinesOfParametersSetTheModesTheyName) {
  // The G91 and G20 of a parameter line are in force on the lines after it.
  const char* input = "G91 X#1\nG1 X1\nG90 G20 Y#2\nG1 Y1\n";
  EXPECT_EQ(run(input, "x:10,y:1", ScaleFactors::uniform(2.0f), true).text,
            "G91 X[#1*2]\nG1 X2\nG90 G20 Y[[#2+1]*2]\nG1 Y4\n");
  EXPECT_EQ(run(input, "x:10,y:1", ScaleFactors::uniform(2.0f), false).text,
            "G91 X[#1*2]\nG1 X2 \nG90 G20 Y[[#2+1]*2]\nG1 Y4 \n");
  // The first line left unchanged is named.
  EXPECT_EQ(run("G1 X1\n#1=2\nG#1 X1\nG1 X{a}\n", "x:1", ScaleFactors::uniform(1.0f), true)
                .stats.firstUnchangedParameterLine,
            3u);
}

TEST(ExpressionWords, AnArcOutsideTheXyPlaneIsRefusedInThePlaneAlone) {
  // The G18 of a parameter line is entered, and its arc refused as a literal one is.
  for (const bool keep : {true, false}) {
    std::uint64_t refused = 0;
    run("G1 X1\nG18 G2 X#1 Z[#2] I1 K0\n", nullptr, ScaleFactors::planar(2.0f), keep, &refused);
    EXPECT_EQ(refused, 2u) << keep;
    run("G1 X1\nG17 G2 X#1 Y[#2] I1 J0\n", nullptr, ScaleFactors::planar(2.0f), keep, &refused);
    EXPECT_EQ(refused, 0u) << keep;
  }
}

TEST(ExpressionWords, FunctionCallsEndWithTheirBrackets) {
  EXPECT_EQ(functionCallEnd("SIN[30] X1", 0), 7u);
  EXPECT_EQ(functionCallEnd("atan [1] / [2]", 0), 14u);
  EXPECT_EQ(functionCallEnd("EXISTS[#<x>]", 0), 12u);
  EXPECT_EQ(functionCallEnd("SIN[30", 0), std::string_view::npos);
  EXPECT_EQ(functionCallEnd("ATAN[1]", 0), std::string_view::npos);
  EXPECT_EQ(functionCallEnd("SINE[1]", 0), 0u);
  EXPECT_EQ(functionCallEnd("S100", 0), 0u);
}

}  // namespace
}  // namespace pathwrangle
