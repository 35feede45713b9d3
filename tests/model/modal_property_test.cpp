// The promise of the modal rules, checked on random programs: a controller that runs the
// rewritten program reaches, wherever the input's position is known, the input's position
// translated by the offsets and then scaled. The interpreter here is written apart from the
// tool's own rules, from what a grbl or LinuxCNC controller does with each line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/GCodeArray.h"
#include "rewrite/line_transform.h"
#include "rewrite/offsets.h"

namespace pathwrangle {
namespace {

using Point = std::array<double, 3>;

struct Words {
  std::vector<double> g;
  std::vector<double> m;
  std::map<char, double> other;
  bool has(char letter) const { return other.count(letter) != 0; }
};

Words parseWords(const std::string& line) {
  Words words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    const double value = word.size() > 1 ? std::stod(word.substr(1)) : 0.0;
    if (word[0] == 'G') {
      words.g.push_back(value);
    } else if (word[0] == 'M') {
      words.m.push_back(value);
    } else {
      words.other[word[0]] = value;
    }
  }
  return words;
}

bool hasCode(const std::vector<double>& codes, double code) {
  for (const double c : codes) {
    if (std::fabs(c - code) < 1e-6) return true;
  }
  return false;
}

// What a controller knows after each line: the work position, which axes it has reached an
// absolute work position on since it was last homed, and the positions a line names.
struct Controller {
  Point machine{0, 0, 0};
  Point origin{0, 0, 0};  // work origin in machine coordinates, moved by G92
  bool incremental = false;
  bool absoluteCentres = false;
  bool canned = false;
  bool inches = false;
  std::array<bool, 3> placed{false, false, false};

  Point work() const {
    return {machine[0] - origin[0], machine[1] - origin[1], machine[2] - origin[2]};
  }

  // Runs one line; fills `named` with the positions, in machine coordinates, that the line
  // names as such (arc centres, retract planes) and returns whether the line moved in work
  // coordinates.
  bool run(const Words& w, std::vector<std::pair<int, double>>* named) {
    static const char kAxes[] = "XYZ";
    // G20 and G21 take effect on their own line; lengths are compared in millimetres.
    for (const double g : w.g) {
      if (g == 20) inches = true;
      if (g == 21) inches = false;
    }
    const auto length = [&](char letter) { return w.other.at(letter) * (inches ? 25.4 : 1.0); };
    for (const double g : w.g) {
      if (g == 90) incremental = false;
      if (g == 91) incremental = true;
      if (std::fabs(g - 90.1) < 1e-6) absoluteCentres = true;
      if (std::fabs(g - 91.1) < 1e-6) absoluteCentres = false;
      if (g == 0 || g == 1 || g == 2 || g == 3 || g == 80) canned = false;
      if (g == 81 || g == 83) canned = true;
    }
    const bool firmware = w.g.empty() && !w.m.empty() && w.m[0] >= 10;
    if (firmware) return false;
    if (hasCode(w.g, 28)) {
      bool any = false;
      for (int a = 0; a < 3; ++a) any = any || w.has(kAxes[a]);
      for (int a = 0; a < 3; ++a) {
        if (!any || w.has(kAxes[a])) {
          machine[a] = -100.0 - a;  // the home switches
          placed[a] = false;
        }
      }
      return false;
    }
    if (hasCode(w.g, 53)) {
      for (int a = 0; a < 3; ++a) {
        if (w.has(kAxes[a])) {
          machine[a] = length(kAxes[a]);
          placed[a] = false;
        }
      }
      return false;
    }
    if (hasCode(w.g, 92)) {
      for (int a = 0; a < 3; ++a) {
        if (w.has(kAxes[a])) origin[a] = machine[a] - length(kAxes[a]);
      }
      return false;
    }
    const Point start = work();
    const std::array<bool, 3> placedBefore = placed;
    Point target = start;
    for (int a = 0; a < 3; ++a) {
      if (!w.has(kAxes[a])) continue;
      target[a] = incremental ? start[a] + length(kAxes[a]) : length(kAxes[a]);
      if (!incremental) placed[a] = true;
    }
    if (hasCode(w.g, 2) || hasCode(w.g, 3)) {
      for (int a = 0; a < 2; ++a) {
        const char letter = "IJ"[a];
        // An offset from a start that is not known names no known position.
        if (!w.has(letter) || (!absoluteCentres && !placedBefore[a])) continue;
        const double centre = absoluteCentres ? length(letter) : start[a] + length(letter);
        named->emplace_back(a, centre + origin[a]);
      }
    }
    if (canned && w.has('R')) {
      const double plane = incremental ? start[2] + length('R') : length('R');
      if (!incremental || placedBefore[2]) named->emplace_back(2, plane + origin[2]);
      target[2] = plane;  // G99: back to the retract plane after each hole
    }
    for (int a = 0; a < 3; ++a) machine[a] = target[a] + origin[a];
    return true;
  }
};

// A random line from the constructs that the rules are about; with `units`, G20 and G21 come
// too.
std::string randomLine(std::mt19937* random, bool units = false) {
  std::uniform_int_distribution<int> value(-50, 50);
  std::uniform_int_distribution<int> coin(0, 1);
  if (units && std::uniform_int_distribution<int>(0, 7)(*random) == 0) {
    return coin(*random) ? "G20" : "G21 G1 X" + std::to_string(value(*random));
  }
  const auto number = [&] { return std::to_string(value(*random)); };
  const auto axes = [&](const char* letters) {
    std::string text;
    for (const char* c = letters; *c != '\0'; ++c) {
      if (coin(*random)) text += std::string(" ") + *c + number();
    }
    return text;
  };
  switch (std::uniform_int_distribution<int>(0, 15)(*random)) {
    case 0:
      return "G90";
    case 1:
      return "G91";
    case 2:
      return "G90.1";
    case 3:
      return "G91.1";
    case 4:
      return "G0" + axes("XYZ");
    case 5:
    case 6:
      return "G1" + axes("XYZ") + " F100";
    case 7:
      return "G2 X" + number() + " Y" + number() + " I" + number() + " J" + number();
    case 8:
      return "G92" + axes("XYZ");
    case 9:
      return coin(*random) ? "G28" : "G28" + axes("XYZ");
    case 10:
      return "G91 G28 Z0";
    case 11:
      return "G53 G0" + axes("XYZ");
    case 12:
      return "G81 X" + number() + " Y" + number() + " Z" + number() + " R" + number();
    case 13:
      return "G80";
    case 14:
      return coin(*random) ? "M84 X Y" : "M92 X80 Z400";
    default:
      return "X" + number() + " M3 S100";
  }
}

// Checks that a controller running `output`, which the tool made of `input` with offsets of
// `d` millimetres, the factor `factor` and placing amounts of `place` millimetres, reaches
// (d + the input's position) x factor + place wherever the input's position is known.
void expectTransformedPositions(const std::string& input, const std::string& output,
                                const std::array<double, 3>& d, float factor,
                                const std::array<double, 3>& place, double tolerance,
                                const std::string& offsets) {
  // Positions compare in machine coordinates, from the origin the operator set: where the
  // job started, or where a G92 renamed an axis that the program had not placed. An axis
  // moved by increments while not placed stands at a different machine position in each
  // file until it is homed or moved in machine coordinates; it is not compared meanwhile,
  // and a G92 then gives the two files different origins for good.
  std::array<double, 3> reference{0, 0, 0};
  std::array<bool, 3> lost{false, false, false};
  std::array<bool, 3> apart{false, false, false};
  std::istringstream inLines(input);
  std::istringstream outLines(output);
  Controller before;
  Controller after;
  std::string inLine;
  std::string outLine;
  int number = 0;
  while (std::getline(inLines, inLine)) {
    ASSERT_TRUE(std::getline(outLines, outLine));
    ++number;
    const Words words = parseWords(inLine);
    const std::array<bool, 3> placed = before.placed;
    std::vector<std::pair<int, double>> namedIn;
    std::vector<std::pair<int, double>> namedOut;
    const bool moved = before.run(words, &namedIn);
    after.run(parseWords(outLine), &namedOut);
    for (int axis = 0; axis < 3; ++axis) {
      if (!words.has("XYZ"[axis])) continue;
      if (hasCode(words.g, 28) || hasCode(words.g, 53)) lost[axis] = apart[axis];
      if (hasCode(words.g, 92) && !placed[axis]) {
        reference[axis] = before.origin[axis];
        apart[axis] = apart[axis] || lost[axis];
      }
      if (moved && before.incremental && !before.placed[axis]) lost[axis] = true;
    }
    if (hasCode(words.g, 28) && !words.has('X') && !words.has('Y') && !words.has('Z')) {
      lost = apart;
    }
    const auto expect = [&](int axis, double in, double out, const char* what) {
      const double wanted =
          reference[axis] + (in - reference[axis] + d[axis]) * factor + place[axis];
      ASSERT_NEAR(out, wanted, tolerance)
          << what << " on axis "
          << "XYZ"[axis] << " after line " << number << " '" << inLine << "' -> '" << outLine
          << "', -t " << offsets << " factor " << factor << " placed by " << place[0] << ", "
          << place[1] << "\n"
          << input;
    };
    ASSERT_EQ(namedIn.size(), namedOut.size());
    for (std::size_t i = 0; i < namedIn.size(); ++i) {
      const int axis = namedIn[i].first;
      if (!lost[axis]) expect(axis, namedIn[i].second, namedOut[i].second, "named position");
    }
    if (!moved) continue;
    for (int axis = 0; axis < 3; ++axis) {
      if (before.placed[axis] && !lost[axis]) {
        expect(axis, before.machine[axis], after.machine[axis], "position");
      }
    }
  }
}

const float kFactors[] = {1.0f, 2.0f, 0.5f, -1.0f, 1.5f};

TEST(ModalProperty, RewrittenProgramsReachTheTransformedPositions) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> offset(-20, 20);
  for (int program = 0; program < 400; ++program) {
    std::string input;
    for (int line = 0; line < 30; ++line) input += randomLine(&random) + "\n";
    const std::array<double, 3> d = {static_cast<double>(offset(random)),
                                     static_cast<double>(offset(random)),
                                     static_cast<double>(offset(random))};
    const float factor = kFactors[program % 5];
    const std::string offsets = "x:" + std::to_string(static_cast<int>(d[0])) +
                                ",y:" + std::to_string(static_cast<int>(d[1])) +
                                ",z:" + std::to_string(static_cast<int>(d[2]));
    GCodeArray record;
    std::string output;
    transformLines(input, parseOffsets(offsets), factor, false, &record, &output);
    expectTransformedPositions(input, output, d, factor, {0, 0, 0}, 1e-3, offsets);
    if (HasFatalFailure()) return;
  }
}

// Amounts in mm and in are the same length on every line, whatever units the file switches
// to; and a placed job is moved by its placing amounts after the scale, on the same words.
TEST(ModalProperty, AmountsWithUnitsAndPlacingMoveEveryLineAlike) {
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> offset(-20, 20);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int program = 0; program < 400; ++program) {
    std::string input;
    for (int line = 0; line < 30; ++line) input += randomLine(&random, true) + "\n";
    std::array<double, 3> d{};
    std::string offsets;
    for (int axis = 0; axis < 3; ++axis) {
      const int amount = offset(random);
      const bool inches = coin(random) == 1;
      d[axis] = inches ? amount * 25.4 : amount;
      offsets += std::string(axis ? "," : "") + "xyz"[axis] + ":" + std::to_string(amount) +
                 (inches ? "in" : "mm");
    }
    const float factor = kFactors[program % 5];
    Offsets list = parseOffsets(offsets);
    std::array<double, 3> place{0, 0, 0};
    if (program % 2 == 1) {
      place = {static_cast<double>(offset(random)) * 3.5, static_cast<double>(offset(random)), 0};
      list.emplace_back("X", static_cast<float>(place[0]), AmountUnit::kMillimetre, true);
      list.emplace_back("Y", static_cast<float>(place[1]), AmountUnit::kMillimetre, true);
    }
    GCodeArray record;
    std::string output;
    transformLines(input, list, factor, false, &record, &output);
    // Inch lines are written to four decimals of an inch, 0.00127 mm at worst.
    expectTransformedPositions(input, output, d, factor, place, 2e-3, offsets);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace pathwrangle

namespace pathwrangle {
namespace {

// A random line for a program whose position is known from its first line on: moves in both
// distance modes, arcs with centres in both modes, canned cycles and lines that name one axis.
std::string randomPlaneLine(std::mt19937* random) {
  std::uniform_int_distribution<int> value(-50, 50);
  std::uniform_int_distribution<int> coin(0, 1);
  const auto number = [&] { return std::to_string(value(*random)); };
  const auto axes = [&](const char* letters) {
    std::string text;
    for (const char* c = letters; *c != '\0'; ++c) {
      if (coin(*random)) text += std::string(" ") + *c + number();
    }
    return text;
  };
  switch (std::uniform_int_distribution<int>(0, 10)(*random)) {
    case 0:
      return "G90";
    case 1:
      return "G91";
    case 2:
      return "G90.1";
    case 3:
      return "G91.1";
    case 4:
      return "G0" + axes("XYZ");
    case 5:
      return "G1" + axes("XYZ") + " F100";
    case 6:
      return std::string(coin(*random) ? "G2" : "G3") + " X" + number() + " Y" + number() + " I" +
             number() + " J" + number();
    case 7:
      return "G81 X" + number() + " Y" + number() + " Z" + number() + " R" + number();
    case 8:
      return "G80";
    case 9:
      return "Y" + number() + " M3 S100";
    default:
      return "X" + number() + " M3 S100";
  }
}

// The arc direction a line names: 2, 3, or 0 for none.
int arcCode(const Words& words) {
  if (hasCode(words.g, 2)) return 2;
  if (hasCode(words.g, 3)) return 3;
  return 0;
}

// Turned and mirrored after the offsets and the scale, a controller running the rewrite
// reaches the input's positions moved, scaled and mapped by the same affine map, arc centres
// included, and its arcs run the other way exactly when the map mirrors the plane.
TEST(ModalProperty, TurnedAndMirroredProgramsReachTheMappedPositions) {
  std::mt19937 random(20261225);
  std::uniform_int_distribution<int> offset(-20, 20);
  std::uniform_int_distribution<int> coin(0, 1);
  const double kDegrees[] = {90.0, 180.0, 270.0, -90.0, 30.0, 45.0, 137.5, 360.0};
  for (int program = 0; program < 400; ++program) {
    std::string input =
        "G0 X" + std::to_string(offset(random)) + " Y" + std::to_string(offset(random)) + " Z5\n";
    for (int line = 0; line < 30; ++line) input += randomPlaneLine(&random) + "\n";
    const std::array<double, 3> d = {static_cast<double>(offset(random)),
                                     static_cast<double>(offset(random)),
                                     static_cast<double>(offset(random))};
    const float factor = kFactors[program % 5];
    const std::string offsets = "x:" + std::to_string(static_cast<int>(d[0])) +
                                ",y:" + std::to_string(static_cast<int>(d[1])) +
                                ",z:" + std::to_string(static_cast<int>(d[2]));
    std::optional<TurnRequest> turn;
    std::optional<MirrorRequest> mirror;
    if (program % 3 != 2) {
      turn = TurnRequest{kDegrees[program % 8],
                         UnitAmount{static_cast<float>(offset(random)), AmountUnit::kFile},
                         UnitAmount{static_cast<float>(offset(random)), AmountUnit::kFile}};
    }
    if (program % 3 != 0) {
      mirror = MirrorRequest{coin(random),
                             UnitAmount{static_cast<float>(offset(random)), AmountUnit::kFile}};
    }
    ScaleFactors factors = ScaleFactors::uniform(factor);
    factors.plane = PlaneMap::of(turn, mirror);
    const PlaneMap& map = factors.plane;
    const bool flips = map.flipsArcs(0);
    GCodeArray record;
    std::string output;
    transformLines(input, parseOffsets(offsets), factors, false, &record, &output);

    // The map written apart from the tool's: turn about the centre, then mirror.
    const auto expected = [&](const Point& p) {
      Point q{(p[0] + d[0]) * factor, (p[1] + d[1]) * factor, (p[2] + d[2]) * factor};
      if (turn) {
        const double radians = turn->degrees * M_PI / 180.0;
        const double cx = turn->x.value;
        const double cy = turn->y.value;
        const double x = q[0] - cx;
        const double y = q[1] - cy;
        q[0] = cx + x * std::cos(radians) - y * std::sin(radians);
        q[1] = cy + x * std::sin(radians) + y * std::cos(radians);
      }
      if (mirror) {
        const auto axis = static_cast<std::size_t>(mirror->axis);
        q[axis] = 2.0 * mirror->at.value - q[axis];
      }
      return q;
    };
    std::istringstream inLines(input);
    std::istringstream outLines(output);
    Controller before;
    Controller after;
    std::string inLine;
    std::string outLine;
    int number = 0;
    while (std::getline(inLines, inLine)) {
      ASSERT_TRUE(std::getline(outLines, outLine));
      ++number;
      const Words inWords = parseWords(inLine);
      const Words outWords = parseWords(outLine);
      std::vector<std::pair<int, double>> namedIn;
      std::vector<std::pair<int, double>> namedOut;
      before.run(inWords, &namedIn);
      after.run(outWords, &namedOut);
      const std::string where = "line " + std::to_string(number) + " '" + inLine + "' -> '" +
                                outLine + "', -t " + offsets + " factor " + std::to_string(factor) +
                                (turn ? " turned" : "") + (mirror ? " mirrored" : "") + "\n" +
                                input;
      const int code = arcCode(inWords);
      if (code != 0) {
        ASSERT_EQ(arcCode(outWords), flips ? 5 - code : code) << where;
      }
      const Point wanted = expected(before.machine);
      for (std::size_t a = 0; a < 3; ++a) {
        ASSERT_NEAR(after.machine[a], wanted[a], 1e-3) << "axis " << a << " " << where;
      }
      // The centres come as X and Y of one point, then a canned cycle's plane on Z.
      ASSERT_EQ(namedIn.size(), namedOut.size()) << where;
      Point centre = before.machine;
      for (const auto& [axis, value] : namedIn) centre[static_cast<std::size_t>(axis)] = value;
      const Point centreWanted = expected(centre);
      for (const auto& [axis, value] : namedOut) {
        ASSERT_NEAR(value, centreWanted[static_cast<std::size_t>(axis)], 1e-3)
            << "named on axis " << axis << " " << where;
      }
    }
  }
}

}  // namespace
}  // namespace pathwrangle
