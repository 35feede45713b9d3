// Arc moves as the simulator makes them: which quadrant points an arc passes and the angle it
// sweeps, against a reference that measures every direction with an arc tangent.
#include "model/motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "model/code_line.h"
#include "platform/line_splitter.h"
#include "tests/support/simulated_moves.h"

namespace pathwrangle {
namespace {

constexpr double kPi = std::numbers::pi;

// The reference: the sweep in radians from arc tangents, and the quadrant points passed.
struct Reference {
  double sweep;
  std::vector<int> quadrants;  // 0 to 3: at 0, 90, 180 and 270 degrees
};

Reference referenceOf(const Move& move, bool counterClockwise) {
  const ArcPath& arc = move.arc;
  const double start = std::atan2(move.from[1] - arc.centreB, move.from[0] - arc.centreA);
  const double end = std::atan2(move.to[1] - arc.centreB, move.to[0] - arc.centreA);
  double sweep = end - start;
  if (counterClockwise) {
    while (sweep <= 0.0) sweep += 2 * kPi;
  } else {
    while (sweep >= 0.0) sweep -= 2 * kPi;
  }
  Reference reference{sweep, {}};
  for (int q = 0; q < 4; ++q) {
    double d = counterClockwise ? q * kPi / 2 - start : start - q * kPi / 2;
    while (d < 0.0) d += 2 * kPi;
    while (d >= 2 * kPi) d -= 2 * kPi;
    // A quadrant point at the start is passed, one at the end is the end: an arc tangent
    // rounds these either way.
    if (d > 2 * kPi - 1e-12) d = 0.0;
    if (d < std::fabs(sweep) - 1e-12) reference.quadrants.push_back(q);
  }
  return reference;
}

// The quadrant point `point` is, or -1.
int quadrantOf(const Move& move, const Point& point) {
  const ArcPath& arc = move.arc;
  const double cosines[] = {1, 0, -1, 0}, sines[] = {0, 1, 0, -1};
  for (int q = 0; q < 4; ++q) {
    if (point[0] == arc.centreA + arc.radius * cosines[q] &&
        point[1] == arc.centreB + arc.radius * sines[q]) {
      return q;
    }
  }
  return -1;
}

TEST(ArcMoves, PassTheQuadrantPointsAnArcTangentFinds) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> angle(-kPi, kPi);
  std::uniform_int_distribution<int> quarter(0, 7);
  for (int i = 0; i < 20000; ++i) {
    // Ends on the circle, at random or on and next to the quadrant points, where rounding
    // decides.
    const auto direction = [&] {
      const int q = quarter(random);
      return q < 4 ? angle(random) : (q - 4) * kPi / 2 + (i % 3 - 1) * 1e-9;
    };
    const double a = direction(), b = direction(), radius = 5.0 + i % 7;
    const bool ccw = i % 2 == 0;
    char program[200];
    std::snprintf(program, sizeof program, "G0 X%.6f Y%.6f\nG%d X%.6f Y%.6f I%.6f J%.6f\n",
                  radius * std::cos(a), radius * std::sin(a), ccw ? 3 : 2, radius * std::cos(b),
                  radius * std::sin(b), -radius * std::cos(a), -radius * std::sin(a));
    const std::vector<Move> moves = movesOf(program);
    ASSERT_EQ(moves.size(), 2u) << program;
    const Move& arc = moves[1];
    ASSERT_EQ(arc.kind, Move::Kind::kArc) << program;
    const Reference reference = referenceOf(arc, ccw);
    EXPECT_NEAR(arc.arc.sweepRadians(), reference.sweep, 1e-9) << program;
    const ArcExtremes extremes = arcExtremes(arc);
    std::vector<int> quadrants;
    for (int k = 0; k + 1 < extremes.count; ++k) {
      quadrants.push_back(quadrantOf(arc, extremes.points[static_cast<std::size_t>(k)]));
    }
    std::sort(quadrants.begin(), quadrants.end());
    EXPECT_EQ(quadrants, reference.quadrants) << program;
    EXPECT_EQ(extremes.points[static_cast<std::size_t>(extremes.count - 1)], arc.to) << program;
  }
}

TEST(ArcMoves, TurnAngleAndRadiansAgree) {
  // Half a turn, a full turn, and a helix whose quadrant points lie a quarter of the way
  // down for each quarter turn.
  const std::vector<Move> half = movesOf("G0 X10 Y0\nG3 X-10 Y0 I-10 J0\n");
  ASSERT_EQ(half.size(), 2u);
  EXPECT_NEAR(half[1].arc.sweepRadians(), kPi, 1e-12);
  const std::vector<Move> full = movesOf("G0 X10 Y0\nG2 X10 Y0 I-10 J0\n");
  ASSERT_EQ(full.size(), 2u);
  EXPECT_NEAR(full[1].arc.sweepRadians(), -2 * kPi, 1e-12);

  const std::vector<Move> helix = movesOf("G0 X10 Y0 Z0\nG3 X10 Y0 Z-4 I-10 J0\n");
  ASSERT_EQ(helix.size(), 2u);
  const ArcExtremes extremes = arcExtremes(helix[1]);
  ASSERT_EQ(extremes.count, 5);
  for (int k = 0; k < 4; ++k) {
    const Point& p = extremes.points[static_cast<std::size_t>(k)];
    const int q = quadrantOf(helix[1], p);
    ASSERT_GE(q, 0) << k;
    EXPECT_NEAR(p[2], -1.0 * q, 1e-9) << k;
  }
  EXPECT_NEAR(extremes.points[4][2], -4.0, 1e-12);

  // A radian and its diamond angle: the direction 30 degrees from the first axis.
  const double turns = 0.5 / (std::sqrt(3.0) / 2 + 0.5);
  EXPECT_NEAR(ArcPath::radians(turns), kPi / 6, 1e-15);
  EXPECT_NEAR(ArcPath::radians(2.0 + turns), kPi + kPi / 6, 1e-15);
}

}  // namespace
}  // namespace pathwrangle

namespace pathwrangle {
namespace {

// The values of `values` whose letters are in `letters` alone.
WordValues only(const WordValues& values, std::uint32_t letters) {
  WordValues kept;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if ((letters >> (letter - 'A') & 1u) != 0 && values.has(letter)) {
      kept.set(letter, values.get(letter));
    }
  }
  return kept;
}

bool sameMove(const Move& a, const Move& b) {
  return a.kind == b.kind && a.from == b.from && a.to == b.to && a.fromAxes == b.fromAxes &&
         a.toAxes == b.toAxes && a.assumed == b.assumed && a.extruding == b.extruding &&
         a.tool == b.tool &&
         (a.kind != Move::Kind::kArc ||
          (a.arc.centreA == b.arc.centreA && a.arc.centreB == b.arc.centreB &&
           a.arc.start == b.arc.start && a.arc.sweep == b.arc.sweep));
}

// The letters the simulator says it reads are all it reads: a line with every other letter's
// value left out makes the same moves. What follows the moves on other threads takes only
// those letters' values.
// A word read as written is the decimal of its text, as a double parses it, for the words a
// float holds; whatever the float, it reads back as that float.
TEST(MotionSimulator, ReadsAWordAsTheDecimalItWasWrittenAs) {
  const std::pair<float, double> cases[] = {
      {3.9f, 3.9},           {0.3f, 0.3},         {-0.25f, -0.25},
      {1200.0f, 1200.0},     {38.8086f, 38.8086}, {7.62f, 7.62},
      {0.0001f, 0.0001},     {-36.1f, -36.1},     {16777215.0f, 16777215.0},
      {123456.7f, 123456.7}, {0.0f, 0.0},
  };
  for (const auto& [word, decimal] : cases) {
    EXPECT_EQ(MotionSimulator::asWritten(word), decimal) << word;
  }
  // Beyond what a float tells apart, the nearest of its decimals: 1234.5678 reads as 1234.5677.
  EXPECT_EQ(MotionSimulator::asWritten(1234.5678f), 1234.5677);
  EXPECT_TRUE(std::isnan(MotionSimulator::asWritten(std::nanf(""))));
  EXPECT_EQ(MotionSimulator::asWritten(1e30f), static_cast<double>(1e30f));
  std::mt19937 random(38);
  std::uniform_real_distribution<float> magnitude(-30.0f, 30.0f);
  for (int i = 0; i < 200000; ++i) {
    const float value = std::exp2(magnitude(random)) * (i % 2 == 0 ? 1.0f : -1.0f);
    const double written = MotionSimulator::asWritten(value);
    ASSERT_EQ(static_cast<float>(written), value) << value;
  }
}

TEST(MotionSimulator, ReadsNoLetterBeyondThoseItNames) {
  const std::string program =
      "T2 M6\nG0 X1 Y2 Z3 A4 B5 C6\nG1 X4 Y5 E1 F300 S1000\nM83\nG1 X5 E0.5 P2 Q3\n"
      "G2 X10 Y0 R5 H1\nG3 X0 Y0 I-5 J0 K1 D2\nG18\nG0 X0 Z0\nG2 X10 Z0 I5 K2 U1 V2 W3\nG17\n"
      "G99 G81 X1 Y1 Z-2 R1 Q1 P1\nG91 G81 X2 Y0 Z-1 R0.5 L3\nG80 G90\nG92 X0 E0\n"
      "G1 X-2 Y-3 E2 N10 O1\nG28 X0\nG53 G0 Z0\nG20 G1 X1 Y1\n";
  ModalLineReader reader;
  GCodeArray record;
  MotionSimulator all, named;
  std::vector<Move> allMoves, namedMoves;
  LineSplitter lines(program);
  std::string_view piece;
  while (lines.next(&piece)) {
    if (reader.readAndEnter(piece, &record).kind != LineKind::kWords) continue;
    WordValues values;
    values.add(record);
    all.run(reader.role(), reader.facts(), values, &allMoves);
    named.run(reader.role(), reader.facts(), only(values, MotionSimulator::kLettersRead),
              &namedMoves);
  }
  ASSERT_GT(allMoves.size(), 12u);
  ASSERT_EQ(allMoves.size(), namedMoves.size());
  for (std::size_t i = 0; i < allMoves.size(); ++i) {
    EXPECT_TRUE(sameMove(allMoves[i], namedMoves[i])) << "move " << i;
  }
}

}  // namespace
}  // namespace pathwrangle
