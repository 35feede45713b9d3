// Turning and mirroring the XY plane after the scale: points and increments, arc centres in
// both modes, the position followed for lines that name one axis, and what is refused.
#include <gtest/gtest.h>

#include <string>

#include "model/GCodeArray.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// The centre is given in the file's own units and defaults to the origin. A quarter turn takes (x,
// y) about the origin to (-y, x).
std::optional<TurnRequest> turn(double degrees, float x = 0.0f, float y = 0.0f) {
  return TurnRequest{degrees, UnitAmount{x, AmountUnit::kFile}, UnitAmount{y, AmountUnit::kFile}};
}
// Axis 0 reflects X and axis 1 reflects Y, about the coordinate passed as the second argument:
// mirror(1, 2) takes Y5 to 2 * 2 - 5 = -1.
std::optional<MirrorRequest> mirror(int axis, float at = 0.0f) {
  return MirrorRequest{axis, UnitAmount{at, AmountUnit::kFile}};
}

struct Result {
  std::string text;
  std::uint64_t refusedLine = 0;
  LineTransformer::Refusal refusal = LineTransformer::Refusal::kNone;
};

// `input` rewritten with the map, words rendered anew or (`keep`) in place.
Result mapped(const std::string& input, const std::optional<TurnRequest>& t,
              const std::optional<MirrorRequest>& m, bool keep, float factor = 1.0f) {
  ScaleFactors factors = ScaleFactors::uniform(factor);
  // The map travels inside the scale factors, so it has to be set before the transformer is
  // constructed from them.
  factors.plane = PlaneMap::of(t, m);
  GCodeArray record;
  LineTransformer transformer(Offsets{}, factors, false, &record);
  if (keep) transformer.keepBytes();
  Result result;
  std::size_t start = 0;
  // One transformer takes the lines in order, since the position, units, plane and G90 or G91 set
  // by one line decide how later ones are mapped. Stopping at the first refusal makes the result
  // describe that line.
  while (start < input.size() && transformer.refusedLine() == 0) {
    // Each input has to end in a line break: the next start is end + 1, which wraps to 0 when find
    // returns npos.
    const std::size_t end = input.find('\n', start);
    transformer.transformLine(input.substr(start, end - start), "\n", false, &result.text);
    start = end + 1;
  }
  result.refusedLine = transformer.refusedLine();
  result.refusal = transformer.refusal();
  return result;
}

// Worked for a turn by 90 degrees: after G0 X10 Y0, the line G1 X20 stands for the point (20, 0),
// which becomes (0, 20), so both words are written. Y5 then means (20, 5) and gives Y20 X-5: the
// word already there keeps its place and the missing one follows it.
TEST(PlaneMap, RulesOfTheTurnAndTheMirror) {
  const struct {
    const char* what;
    const char* input;
    // Points turn about the centre, increments do not: about (5, 5), X10 Y0 lies (5, -5) away,
    // turns to (5, 5) and lands on X10 Y10, whereas under G91 X5 becomes X0 Y5 whatever the
    // centre. With L3 a relative X10 cycle moves the followed position to X30, so a later Y5
    // becomes Y30 X-5.
    std::optional<TurnRequest> turn;
    // A mirror reverses an arc if the mirrored axis lies in the arc's plane, so G2 and G3 trade
    // places; a mirror of Y leaves a G18 arc, which runs in X and Z, as it is. With both maps the
    // turn goes first: (1, 2) turns to (-2, 1) and is mirrored to (2, 1).
    std::optional<MirrorRequest> mirror;
    const char* rendered;  // without -k
    // In place, the spelling of the source stays: G02 becomes G03, where the other rendering
    // writes G3, and a word added to a line without spaces gets none, as in Y20X-5.
    const char* kept;      // with -k
  } cases[] = {
      {"a line naming one axis gets the other, next to it",
       "G0 X10 Y0\nG1 X20 F100\nY5\n",
       turn(90),
       {},
       "G0 X0 Y10 \nG1 X0 Y20 F100 \nY20 X-5 \n",
       "G0 X0 Y10\nG1 X0 Y20 F100\nY20X-5\n"},
      {"a turn by 180 mixes nothing",
       "G1 X5\nG1 Y-2.5\n",
       turn(180),
       {},
       "G1 X-5 \nG1 Y2.5000 \n",
       "G1 X-5\nG1 Y2.5\n"},
      {"about a centre", "G0 X10 Y0\n", turn(90, 5, 5), {}, "G0 X10 Y10 \n", "G0 X10 Y10\n"},
      {"90, 180 and 270 are exact",
       "G0 X10.5 Y-3.25\nG0 X0 Y7\n",
       turn(270),
       {},
       "G0 X-3.2500 Y-10.5000 \nG0 X7 Y0 \n",
       "G0 X-3.25 Y-10.5\nG0 X7 Y0\n"},
      {"a turn by -90 is one by 270",
       "G0 X10 Y0\n",
       turn(-90),
       {},
       "G0 X0 Y-10 \n",
       "G0 X0 Y-10\n"},
      {"G91 increments turn as vectors, about no centre",
       "G91\nG1 X5\nG1 Y2\n",
       turn(90, 50, 50),
       {},
       "G91 \nG1 X0 Y5 \nG1 Y0 X-2 \n",
       "G91\nG1 X0 Y5\nG1 Y0 X-2\n"},
      {"G91.1 centres turn as vectors",
       "G0 X10 Y0\nG3 X0 Y10 I-10 J0\n",
       turn(90),
       {},
       "G0 X0 Y10 \nG3 X-10 Y0 I0 J-10 \n",
       "G0 X0 Y10\nG3 X-10 Y0 I0 J-10\n"},
      {"G90.1 centres turn as points",
       "G90.1\nG0 X10 Y0\nG3 X0 Y10 I0 J0\n",
       turn(90, 5, 5),
       {},
       "G90.1 \nG0 X10 Y10 \nG3 X0 Y0 I10 J0 \n",
       "G90.1\nG0 X10 Y10\nG3 X0 Y0 I10 J0\n"},
      {"R is kept and a turn keeps G2",
       "G0 X0 Y0\nG2 X10 Y0 R5\n",
       turn(90),
       {},
       "G0 X0 Y0 \nG2 X0 Y10 R5 \n",
       "G0 X0 Y0\nG2 X0 Y10 R5\n"},
      {"a mirror swaps G2 where it stands, and negates its axis and its arc word",
       "G0 X0 Y0\nG02 X10 Y0 I5 J1\nX20 Y0 I5 J0\nG3 X0 Y0 R10\n",
       {},
       mirror(0),
       "G0 X0 Y0 \nG3 X-10 Y0 I-5 J1 \nX-20 Y0 I-5 J0 \nG2 X0 Y0 R10 \n",
       "G0 X0 Y0\nG03 X-10 Y0 I-5 J1\nX-20 Y0 I-5 J0\nG2 X0 Y0 R10\n"},
      {"mirror about Y=2",
       "G1 X3 Y5\nG91 G1 Y1\n",
       {},
       mirror(1, 2),
       "G1 X3 Y-1 \nG91 G1 Y-1 \n",
       "G1 X3 Y-1\nG91 G1 Y-1\n"},
      {"G18 arcs swap under a mirror of X, not of Y",
       "G18 G2 X10 Z0 I5 K0\n",
       {},
       mirror(0),
       "G18 G3 X-10 Z0 I-5 K0 \n",
       "G18 G3 X-10 Z0 I-5 K0\n"},
      {"G18 arcs keep their direction under a mirror of Y",
       "G18 G2 X10 Z0 I5 K0\n",
       {},
       mirror(1),
       "G18 G2 X10 Z0 I5 K0 \n",
       "G18 G2 X10 Z0 I5 K0\n"},
      {"G19 arcs swap under a mirror of Y",
       "G19 G3 Y4 Z4 J2 K2\n",
       {},
       mirror(1),
       "G19 G2 Y-4 Z4 J-2 K2 \n",
       "G19 G2 Y-4 Z4 J-2 K2\n"},
      {"a turn by 360 lets G18 arcs be",
       "G18 G2 X10 Z0 I5 K0\n",
       turn(360),
       {},
       "G18 G2 X10 Z0 I5 K0 \n",
       "G18 G2 X10 Z0 I5 K0\n"},
      {"canned cycles: holes turn, R and Z stay",
       "G0 X0 Y0 Z5\nG81 X10 Y0 Z-2 R1\nX20\nG80\n",
       turn(90),
       {},
       "G0 X0 Y0 Z5 \nG81 X0 Y10 Z-2 R1 \nX0 Y20 \nG80 \n",
       "G0 X0 Y0 Z5\nG81 X0 Y10 Z-2 R1\nX0Y20\nG80\n"},
      {"a relative cycle's L repeats move the position that many times",
       "G90 G0 X0 Y0 Z5\nG91 G81 X10 Z-1 R1 L3\nG90 G1 Y5\n",
       turn(90),
       {},
       "G90 G0 X0 Y0 Z5 \nG91 G81 X0 Y10 Z-1 R1 L3 \nG90 G1 Y30 X-5 \n",
       "G90 G0 X0 Y0 Z5\nG91 G81 X0 Y10 Z-1 R1 L3\nG90 G1 Y30 X-5\n"},
      {"G53 and G28 lines stay",
       "G0 X1 Y1\nG53 G0 X100 Y50\nG28 X0 Y0\n",
       turn(90),
       {},
       "G0 X-1 Y1 \nG53 G0 X100 Y50 \nG28 X0 Y0 \n",
       "G0 X-1 Y1\nG53 G0 X100 Y50\nG28 X0 Y0\n"},
      {"G92 on placed axes renames a turned point",
       "G0 X1 Y2\nG92 X0\n",
       turn(90, 1, 1),
       {},
       "G0 X0 Y1 \nG92 X0 Y0 \n",
       "G0 X0 Y1\nG92 X0 Y0\n"},
      {"spline control points turn as vectors",
       "G0 X0 Y0\nG5 X10 Y0 I2 J2 P-2 Q2\n",
       turn(90),
       {},
       "G0 X0 Y0 \nG5 X0 Y10 I-2 J2 P-2 Q-2 \n",
       "G0 X0 Y0\nG5 X0 Y10 I-2 J2 P-2 Q-2\n"},
      {"the mirror comes after the turn", "G0 X1 Y2\n", turn(90), mirror(0), "G0 X2 Y1 \n",
       "G0 X2 Y1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result rendered = mapped(c.input, c.turn, c.mirror, false);
    EXPECT_EQ(rendered.refusedLine, 0u);
    EXPECT_EQ(rendered.text, c.rendered);
    const Result kept = mapped(c.input, c.turn, c.mirror, true);
    EXPECT_EQ(kept.refusedLine, 0u);
    EXPECT_EQ(kept.text, c.kept);
  }
}

// The areas printers are told of in words of their own: M555's rectangle becomes the box of
// the mapped rectangle, and every point of EXCLUDE_OBJECT_DEFINE is mapped, in both renderings.
TEST(PlaneMap, MapsThePrintAreasOfPrinters) {
  const std::string input =
      "G0 X0 Y0\nM555 X10 Y20 W30 H40\n"
      "EXCLUDE_OBJECT_DEFINE NAME=a CENTER=10,20 POLYGON=[[0,0],[10,0],[10,5]]\n";
  const struct {
    const char* what;
    std::optional<TurnRequest> turn;
    std::optional<MirrorRequest> mirror;
    // W and H are a size, not a point, so the box is taken anew from the mapped rectangle. X10 Y20
    // W30 H40 spans 10 to 40 and 20 to 60; a quarter turn gives X from -60 to -20 and Y from 10 to
    // 40, hence X-60 Y10 W40 H30 with the sizes swapped.
    const char* area;     // the M555 line, kept
    // Each pair is mapped as a point by itself: a quarter turn takes 10,5 to -5,10, and the mirror
    // about 5 takes an X of 10 to 2 * 5 - 10 = 0.
    const char* outline;  // the EXCLUDE_OBJECT_DEFINE line
  } cases[] = {
      {"a quarter turn", turn(90), std::nullopt, "M555 X-60 Y10 W40 H30",
       "EXCLUDE_OBJECT_DEFINE NAME=a CENTER=-20,10 POLYGON=[[0,0],[0,10],[-5,10]]"},
      {"a mirror of X about 5", std::nullopt, mirror(0, 5), "M555 X-30 Y20 W30 H40",
       "EXCLUDE_OBJECT_DEFINE NAME=a CENTER=0,20 POLYGON=[[10,0],[0,0],[0,5]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result kept = mapped(input, c.turn, c.mirror, true);
    EXPECT_NE(kept.text.find(std::string(c.area) + "\n"), std::string::npos) << kept.text;
    EXPECT_NE(kept.text.find(std::string(c.outline) + "\n"), std::string::npos) << kept.text;
    const Result rendered = mapped(input, c.turn, c.mirror, false);
    EXPECT_NE(rendered.text.find(std::string(c.area) + " \n"), std::string::npos)
        << rendered.text;
    EXPECT_NE(rendered.text.find(std::string(c.outline) + "\n"), std::string::npos)
        << rendered.text;
  }
}

TEST(PlaneMap, RefusesWhatItCannotFollow) {
  using Refusal = LineTransformer::Refusal;
  const struct {
    const char* what;
    const char* input;
    std::optional<TurnRequest> turn;
    std::uint64_t line;
    // An unknown position matters when the turn mixes the axes; a turn by 180 maps X5 without
    // knowing Y. Arcs in G18 and G19 are refused because the turn would carry them out of their
    // plane, and a parameter is refused even at 180 degrees.
    Refusal refusal;
  } cases[] = {
      {"one axis before any absolute move", "G21\nG1 X5\n", turn(90), 2, Refusal::kUnknownPosition},
      {"a G91 move does not tell where the tool is", "G91 G1 X5\nG90 G1 Y3\n", turn(45), 2,
       Refusal::kUnknownPosition},
      {"after G28 the position is gone", "G0 X1 Y1\nG28\nG1 X5\n", turn(90), 3,
       Refusal::kUnknownPosition},
      {"after G53 too", "G0 X1 Y1\nG53 G0 Y0\nG1 X5\n", turn(90), 3, Refusal::kUnknownPosition},
      // A parameter in a word the map mixes cannot be followed: the line itself is refused.
      {"a parameter in X", "G0 X1 Y1\nG1 X#1 Y2\nG1 X5\n", turn(90), 2,
       Refusal::kMappedParameters},
      {"an expression in J", "G0 X1 Y1\nG2 X1 Y3 I0 J[#2/2]\n", turn(180), 2,
       Refusal::kMappedParameters},
      {"a template in braces", "G0 X1 Y1\nG1 X{x} Y2\n", turn(90), 2,
       Refusal::kMappedParameters},
      {"an arc in G18", "G0 X0 Y0 Z0\nG18 G2 X10 Z0 I5 K0\n", turn(90), 2, Refusal::kTurnedArc},
      {"an arc in G19", "G19 G3 Y4 Z4 J2 K2\n", turn(0.5), 1, Refusal::kTurnedArc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool keep : {false, true}) {
      const Result result = mapped(c.input, c.turn, {}, keep);
      EXPECT_EQ(result.refusedLine, c.line) << keep;
      EXPECT_EQ(result.refusal, c.refusal) << keep;
    }
  }
}

// A turn by 45 degrees takes 3e38 on both axes to 4.2e38, beyond a float: refused in both
// renderings, wherever the number stands, rather than written as inf or as a number no
// controller reads.
TEST(PlaneMap, RefusesValuesItTakesBeyondAFloat) {
  // Written out in digits because an exponent would not be read as one: the letter E starts a word
  // of its own.
  const std::string big = "300000000000000000000000000000000000000";
  const struct {
    const char* what;
    std::string input;
    std::uint64_t line;
  } cases[] = {
      {"a move", "G1 X" + big + " Y" + big + "\n", 1},
      {"a word added from the position", "G0 X0 Y" + big + "\nG1 X" + big + "\n", 2},
      {"a print area", "M555 X" + big + " Y" + big + " W10 H10\n", 1},
      {"an object's centre", "EXCLUDE_OBJECT_DEFINE NAME=a CENTER=" + big + "," + big + "\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool keep : {false, true}) {
      const Result result = mapped(c.input, turn(45), {}, keep);
      EXPECT_EQ(result.refusedLine, c.line) << keep;
      EXPECT_EQ(result.refusal, LineTransformer::Refusal::kNotFinite) << keep;
    }
  }
}

// The position is followed across the change of units: the turned X is minus the old Y, 1 in or
// 25.4 mm, and the turned Y is the X10 of the line. Carrying the bare number over would give X-1.
TEST(PlaneMap, TheOtherAxisComesFromThePositionInItsUnits) {
  // Y stands at 1 in: in a millimetre line it is 25.4.
  const Result result = mapped("G20 G0 X1 Y1\nG21 G1 X10\n", turn(90), {}, false);
  EXPECT_EQ(result.text, "G20 G0 X-1 Y1 \nG21 G1 X-25.4000 Y10 \n");
  // A scale comes first: the position followed is the scaled one.
  EXPECT_EQ(mapped("G0 X1 Y2\nX4\n", turn(90), {}, true, 2.0f).text, "G0 X-4 Y2\nX-4Y8\n");
}

}  // namespace
}  // namespace pathwrangle
